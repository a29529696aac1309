// uiserv's services as the desk calls them.
#include "desk/shell/calls/uiserv_calls.h"

namespace tsrdesk::shell {

namespace {

Registers with_rect(const Calls& calls, std::uint16_t ax, ScreenRect rect) {
    Registers r = calls.registers();
    r.ax = ax;
    r.bx = 0;
    r.dx = rect.top_left.word();
    r.cx = rect.bottom_right.word();
    return r;
}

}  // namespace

void draw_box(const Calls& calls, FrameStyle style, ScreenRect rect) {
    calls.call(
        0x60, with_rect(calls, static_cast<std::uint16_t>(0x0900 | static_cast<int>(style)), rect));
}

void save_rect(const Calls& calls, ScreenRect rect, FarPtr buffer) {
    Registers r = with_rect(calls, 0x0801, rect);
    r.ds = buffer.segment;
    r.si = buffer.offset;
    calls.call(0x60, r);
}

void restore_rect(const Calls& calls, ScreenRect rect, FarPtr buffer) {
    Registers r = with_rect(calls, 0x0803, rect);
    r.ds = buffer.segment;
    r.si = buffer.offset;
    calls.call(0x60, r);
}

namespace {

Registers menu_registers(const Calls& calls, std::uint8_t mode, ScreenPos corner, FarPtr items,
                         std::optional<FarPtr> second, MenuPosition start) {
    Registers r = calls.registers();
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

std::optional<MenuPosition> menu_select(const Calls& calls, ScreenPos corner, FarPtr items,
                                        std::optional<FarPtr> second, MenuPosition start,
                                        std::uint8_t height_limit) {
    const auto mode = static_cast<std::uint8_t>((height_limit << 3) | 0x01);
    const Registers r = calls.call(0x60, menu_registers(calls, mode, corner, items, second, start));
    if (r.ax == 0xFFFF) return std::nullopt;
    return MenuPosition{r.ah(), r.al()};
}

void draw_menu_inactive(const Calls& calls, ScreenPos corner, FarPtr items,
                        std::optional<FarPtr> second) {
    calls.call(0x60, menu_registers(calls, 0x00, corner, items, second, {}));
}

void show_message(const Calls& calls, ScreenPos corner, FarPtr list) {
    Registers r = calls.registers();
    r.ax = 0x1200;
    r.bx = 0;
    r.dx = corner.word();
    r.ds = list.segment;
    r.si = list.offset;
    calls.call(0x60, r);
}

void show_message_wait(const Calls& calls, ScreenPos corner, FarPtr lines, bool wait) {
    Registers r = calls.registers();
    r.ax = 0x1400;
    r.bx = 0;
    r.cx = wait ? 1 : 0;
    r.dx = corner.word();
    r.ds = lines.segment;
    r.si = lines.offset;
    calls.call(0x60, r);
}

Answer ask_yes_no(const Calls& calls, ScreenPos corner, std::optional<FarPtr> question) {
    Registers r = calls.registers();
    r.ax = 0x1300;
    r.bx = 0;
    r.dx = corner.word();
    if (question) {
        r.ds = question->segment;
        r.si = question->offset;
    } else {
        r.si = 0xFFFF;
    }
    r = calls.call(0x60, r);
    if (r.ax == 0x0001) return Answer::Yes;
    if (r.ax == 0x0000) return Answer::No;
    return Answer::Cancelled;
}

std::uint16_t edit_line(const Calls& calls, FarPtr block) {
    Registers r = calls.registers();
    r.ax = 0x0100;
    r.ds = block.segment;
    r.si = block.offset;
    return calls.call(0x60, r).ax;
}

std::string uiserv_version(const Calls& calls) {
    const Registers r = calls.call(0x60, 0x0000);
    return calls.memory().read_string(FarPtr{r.ds, r.dx}, 16);
}

}  // namespace tsrdesk::shell
