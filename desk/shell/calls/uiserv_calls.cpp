// uiserv's services as the desk calls them.
#include "desk/shell/calls/uiserv_calls.h"

namespace tsrdesk::shell {

namespace {

Registers with_rect(const Caller& caller, std::uint16_t ax, ScreenRect rect) {
    Registers r = caller.registers();
    r.ax = ax;
    r.bx = 0;
    r.dx = rect.top_left.word();
    r.cx = rect.bottom_right.word();
    return r;
}

}  // namespace

void draw_box(const Caller& caller, FrameStyle style, ScreenRect rect) {
    caller.call(
        0x60,
        with_rect(caller, static_cast<std::uint16_t>(0x0900 | static_cast<int>(style)), rect));
}

void save_rect(const Caller& caller, ScreenRect rect, FarPtr buffer) {
    Registers r = with_rect(caller, 0x0801, rect);
    r.ds = buffer.segment;
    r.si = buffer.offset;
    caller.call(0x60, r);
}

void restore_rect(const Caller& caller, ScreenRect rect, FarPtr buffer) {
    Registers r = with_rect(caller, 0x0803, rect);
    r.ds = buffer.segment;
    r.si = buffer.offset;
    caller.call(0x60, r);
}

namespace {

Registers menu_registers(const Caller& caller, std::uint8_t mode, ScreenPos corner, FarPtr items,
                         std::optional<FarPtr> second, MenuPosition start) {
    Registers r = caller.registers();
    r.ax = static_cast<std::uint16_t>(0x0F00 | mode);
    r.cx = Registers::word(start.top, start.current);
    r.dx = corner.word();
    r.ds = items.segment;
    r.si = items.offset;
    if (second) {
        r.es = second->segment;
        r.di = second->offset;
    } else {
        r.di = 0xFFFF;
    }
    r.bx = 0;
    return r;
}

}  // namespace

std::optional<MenuPosition> menu_select(const Caller& caller, ScreenPos corner, FarPtr items,
                                        std::optional<FarPtr> second, MenuPosition start,
                                        std::uint8_t height_limit) {
    const auto mode = static_cast<std::uint8_t>((height_limit << 3) | 0x01);
    const Registers r =
        caller.call(0x60, menu_registers(caller, mode, corner, items, second, start));
    if (r.ax == 0xFFFF) return std::nullopt;
    return MenuPosition{r.ah(), r.al()};
}

void draw_menu_inactive(const Caller& caller, ScreenPos corner, FarPtr items,
                        std::optional<FarPtr> second) {
    caller.call(0x60, menu_registers(caller, 0x00, corner, items, second, {}));
}

void show_message(const Caller& caller, ScreenPos corner, FarPtr list) {
    Registers r = caller.registers();
    r.ax = 0x1200;
    r.bx = 0;
    r.dx = corner.word();
    r.ds = list.segment;
    r.si = list.offset;
    caller.call(0x60, r);
}

void show_message_wait(const Caller& caller, ScreenPos corner, FarPtr lines, bool wait) {
    Registers r = caller.registers();
    r.ax = 0x1400;
    r.bx = 0;
    r.cx = wait ? 1 : 0;
    r.dx = corner.word();
    r.ds = lines.segment;
    r.si = lines.offset;
    caller.call(0x60, r);
}

Answer ask_yes_no(const Caller& caller, ScreenPos corner, std::optional<FarPtr> question) {
    Registers r = caller.registers();
    r.ax = 0x1300;
    r.bx = 0;
    r.dx = corner.word();
    if (question) {
        r.ds = question->segment;
        r.si = question->offset;
    } else {
        r.si = 0xFFFF;
    }
    r = caller.call(0x60, r);
    if (r.ax == 0x0001) return Answer::Yes;
    if (r.ax == 0x0000) return Answer::No;
    return Answer::Cancelled;
}

std::uint16_t edit_line(const Caller& caller, FarPtr block) {
    Registers r = caller.registers();
    r.ax = 0x0100;
    r.ds = block.segment;
    r.si = block.offset;
    return caller.call(0x60, r).ax;
}

std::string uiserv_version(const Caller& caller) {
    const Registers r = caller.call(0x60, 0x0000);
    return caller.memory().read_string(FarPtr{r.ds, r.dx}, 16);
}

}  // namespace tsrdesk::shell
