// sysserv's services as the desk calls them.
#include "desk/shell/calls/sysserv_calls.h"

namespace tsrdesk::shell {

namespace {

Registers with_ax(const Caller& caller, std::uint16_t ax) {
    Registers r = caller.registers();
    r.ax = ax;
    return r;
}

Registers sys(const Caller& caller, Registers r) {
    return caller.call(0x61, r);
}

Registers sys(const Caller& caller, std::uint16_t ax) {
    return caller.call(0x61, ax);
}

constexpr std::uint8_t kKeep = 0x80;  // a byte with bit 7 set leaves its setting

// 28h with AL = 01h: a byte with bit 7 set leaves its value.
void write28(const Caller& caller, std::uint8_t language, std::uint8_t setting) {
    Registers r = with_ax(caller, 0x2801);
    r.dx = Registers::word(language, setting);
    sys(caller, r);
}

}  // namespace

ScreenSize choose_video_segment(const Caller& caller) {
    const Registers r = sys(caller, 0x0D00);
    return {r.ah(), r.al()};
}

void status_line_on(const Caller& caller, ScreenPos at) {
    Registers r = with_ax(caller, 0x2E01);
    r.dx = at.word();
    sys(caller, r);
}

void status_line_off(const Caller& caller) {
    sys(caller, 0x2E00);
}

std::uint8_t language(const Caller& caller) {
    return sys(caller, 0x2800).dh();
}

void set_language(const Caller& caller, std::uint8_t language) {
    write28(caller, language, kKeep);
}

std::uint8_t setting28(const Caller& caller) {
    return sys(caller, 0x2800).dl();
}

void set_setting28(const Caller& caller, std::uint8_t value) {
    write28(caller, kKeep, value);
}

NameTables name_tables(const Caller& caller) {
    const Registers r = sys(caller, 0x2900);
    const auto text = [&](std::uint16_t offset, std::size_t n) {
        const auto bytes = caller.memory().read_bytes(FarPtr{r.ds, offset}, n);
        return std::string(bytes.begin(), bytes.end());
    };
    return {text(r.bx, 21), text(r.dx, 36), text(r.si, 11)};
}

void play(const Caller& caller, Sound sound) {
    sys(caller, static_cast<std::uint16_t>(0x1500 | static_cast<int>(sound)));
}

bool sound_on(const Caller& caller, SoundSwitch which) {
    return sys(caller, static_cast<std::uint16_t>(0x1800 | static_cast<int>(which))).dl() != 0;
}

void set_sound_on(const Caller& caller, SoundSwitch which, bool on) {
    Registers r = with_ax(caller, static_cast<std::uint16_t>(0x1801 + static_cast<int>(which)));
    r.set_dl(on ? 1 : 0);
    sys(caller, r);
}

std::uint16_t setting18(const Caller& caller) {
    return sys(caller, 0x1808).dx;
}

void set_setting18(const Caller& caller, std::uint16_t value) {
    Registers r = with_ax(caller, 0x1809);
    r.dx = value;
    sys(caller, r);
}

std::uint8_t cursor_shape(const Caller& caller) {
    return sys(caller, 0x0F00).bl();
}

std::uint8_t set_cursor_shape(const Caller& caller, std::uint8_t code) {
    Registers r = with_ax(caller, 0x0F01);
    r.bx = code;
    return sys(caller, r).bl();
}

std::optional<std::uint8_t> serial_settings(const Caller& caller, int port) {
    Registers r = with_ax(caller, 0x1900);
    r.dx = static_cast<std::uint16_t>(port);
    r = sys(caller, r);
    if (r.ah() != 0) return std::nullopt;
    return r.al();
}

std::uint8_t setting0E(const Caller& caller) {
    return sys(caller, 0x0E00).dl();
}

void set_setting0E(const Caller& caller, std::uint8_t value) {
    Registers r = with_ax(caller, 0x0E01);
    r.set_dl(value);
    sys(caller, r);
}

bool flag1E(const Caller& caller) {
    return sys(caller, 0x1E00).bx == 1;
}

void set_flag1E(const Caller& caller, bool on) {
    Registers r = with_ax(caller, 0x1E01);
    r.bx = on ? 1 : 0;
    sys(caller, r);
}

FlagPair flags1F(const Caller& caller) {
    const Registers r = sys(caller, 0x1F00);
    return {r.dl() == 1, r.dh() == 1};
}

void set_flags1F(const Caller& caller, FlagPair flags) {
    Registers r = with_ax(caller, 0x1F01);
    r.dx = Registers::word(flags.second ? 1 : 0, flags.first ? 1 : 0);
    sys(caller, r);
}

bool flag20(const Caller& caller) {
    return sys(caller, 0x2000).dl() == 1;
}

void set_flag20(const Caller& caller, bool on) {
    Registers r = with_ax(caller, 0x2001);
    r.set_dl(on ? 1 : 0);
    sys(caller, r);
}

ValuePair setting23(const Caller& caller) {
    const Registers r = sys(caller, 0x2300);
    return {r.dh(), r.dl()};
}

void set_setting23(const Caller& caller, ValuePair values) {
    Registers r = with_ax(caller, 0x2301);
    r.dx = Registers::word(static_cast<std::uint8_t>(values.high & 0x7F),
                           static_cast<std::uint8_t>(values.low & 0x7F));
    sys(caller, r);
}

std::uint16_t system_data_segment(const Caller& caller) {
    return sys(caller, 0x2200).ds;
}

std::string sysserv_version(const Caller& caller) {
    const Registers r = sys(caller, 0x2C00);
    return caller.memory().read_string(FarPtr{r.ds, r.dx}, 16);
}

ScreenPos screen_origin(const Caller& caller) {
    return ScreenPos::from_word(sys(caller, 0x1000).dx);
}

bool shift_test(const Caller& caller) {
    return sys(caller, 0x2F00).al() != 0;
}

namespace {

BlockResult transfer(const Caller& caller, std::uint8_t subfunction, FarPtr buffer,
                     std::uint16_t count) {
    Registers r = with_ax(caller, static_cast<std::uint16_t>(0x3000 | subfunction));
    r.ds = buffer.segment;
    r.dx = buffer.offset;
    r.cx = count;
    r = sys(caller, r);
    return {r.dl(), r.cx};
}

}  // namespace

BlockResult send_block(const Caller& caller, FarPtr data, std::uint16_t length) {
    return transfer(caller, 0x00, data, length);
}

BlockResult receive_block(const Caller& caller, FarPtr buffer, std::uint16_t size) {
    return transfer(caller, 0x01, buffer, size);
}

void set_transfer_lines_idle(const Caller& caller) {
    sys(caller, 0x3002);
}

}  // namespace tsrdesk::shell
