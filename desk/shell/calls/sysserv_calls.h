// The services of sysserv (INT 61h) that the desk uses, with their registers filled in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "desk/shell/calls/caller.h"

namespace tsrdesk::shell {

// 0Dh: sysserv takes the text video segment of the current mode (the status line needs it)
// and reports the screen's size.
struct ScreenSize {
    int rows = 0, columns = 0;
};
ScreenSize choose_video_segment(const Caller& caller);
// 2Eh: the status line on, its first cell at `at`; or off.
void status_line_on(const Caller& caller, ScreenPos at);
void status_line_off(const Caller& caller);

// 28h: 0 English, 1 French, 2 German; and the byte stored beside it.
[[nodiscard]] std::uint8_t language(const Caller& caller);
void set_language(const Caller& caller, std::uint8_t language);
[[nodiscard]] std::uint8_t setting28(const Caller& caller);
void set_setting28(const Caller& caller, std::uint8_t value);

// 29h: the fixed-width names of the current language.
struct NameTables {
    std::string days;        // 7 x 3, Sunday first
    std::string months;      // 12 x 3
    std::string indicators;  // 3 + 3 + 2 + 3
};
[[nodiscard]] NameTables name_tables(const Caller& caller);

enum class Sound : std::uint8_t { Click = 0, Beep = 1, Alarm = 2 };
// 15h: plays to the end (the alarm until a key is pressed).
void play(const Caller& caller, Sound sound);

// 18h: the switches, by the AL that reads them.
enum class SoundSwitch : std::uint8_t { All = 0, Click = 2, Beep = 4, Alarm = 6 };
[[nodiscard]] bool sound_on(const Caller& caller, SoundSwitch which);
void set_sound_on(const Caller& caller, SoundSwitch which, bool on);
[[nodiscard]] std::uint16_t setting18(const Caller& caller);
void set_setting18(const Caller& caller, std::uint16_t value);

// 0Fh: 0 hidden, 1 normal, 2 alternative.
[[nodiscard]] std::uint8_t cursor_shape(const Caller& caller);
// Returns the code in effect before.
std::uint8_t set_cursor_shape(const Caller& caller, std::uint8_t code);

// 19h: the line-settings byte of serial port 0-3, none when it is not there.
[[nodiscard]] std::optional<std::uint8_t> serial_settings(const Caller& caller, int port);

// 0Eh, 1Eh, 1Fh, 20h, 23h: values and flags that sysserv keeps for applications.
[[nodiscard]] std::uint8_t setting0E(const Caller& caller);
void set_setting0E(const Caller& caller, std::uint8_t value);
[[nodiscard]] bool flag1E(const Caller& caller);
void set_flag1E(const Caller& caller, bool on);
struct FlagPair {
    bool first = false;   // DL, bit 10h
    bool second = false;  // DH, bit 08h
};
[[nodiscard]] FlagPair flags1F(const Caller& caller);
void set_flags1F(const Caller& caller, FlagPair flags);
[[nodiscard]] bool flag20(const Caller& caller);
void set_flag20(const Caller& caller, bool on);
struct ValuePair {
    std::uint8_t high = 0, low = 0;  // 0-127 each
};
[[nodiscard]] ValuePair setting23(const Caller& caller);
void set_setting23(const Caller& caller, ValuePair values);

// 22h: the segment of the SystemDataBlock (0 when there is none).
[[nodiscard]] std::uint16_t system_data_segment(const Caller& caller);
// 2Ch: sysserv's version text.
[[nodiscard]] std::string sysserv_version(const Caller& caller);
// 10h: the screen origin.
[[nodiscard]] ScreenPos screen_origin(const Caller& caller);
// 2Fh: whether Scroll Lock is on while left Shift is held.
[[nodiscard]] bool shift_test(const Caller& caller);

// 30h: one block over the printer port to the desk at its other end, or from it. `code` is
// sysserv's result (DL); `length` the length the block announced (CX) after a receive that
// got that far (results 00h, 01h and 03h).
struct BlockResult {
    std::uint8_t code = 0;
    std::uint16_t length = 0;
};
BlockResult send_block(const Caller& caller, FarPtr data, std::uint16_t length);
BlockResult receive_block(const Caller& caller, FarPtr buffer, std::uint16_t size);
// 30h with AL = 02h: both lines idle (the clock line high), as a desk that is there shows them.
void set_transfer_lines_idle(const Caller& caller);

}  // namespace tsrdesk::shell
