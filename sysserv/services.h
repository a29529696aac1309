// The routines of interrupt 61h, one per function number. Each is reached by a near call from
// the dispatcher, with CS = sysserv's segment and the caller's other registers.
#pragma once

#include "platform/machine.h"

namespace tsrdesk::sysserv {

using platform::Machine;
using platform::Registers;

// Functions 08h, 22h, 2Ch: core.
void return_zero_bx(Machine& m, Registers& r);
void system_data_segment(Machine& m, Registers& r);
void version_text(Machine& m, Registers& r);
// Functions 0Dh, 10h, 19h, 2Fh: screen, serial and keyboard-state queries.
void screen_size(Machine& m, Registers& r);
void screen_origin(Machine& m, Registers& r);
void serial_line_settings(Machine& m, Registers& r);
void shift_state_test(Machine& m, Registers& r);
// Function 0Fh.
void cursor_shape(Machine& m, Registers& r);
// Functions 0Eh, 1Eh, 1Fh, 20h, 23h: stored settings.
void get_set_setting0E(Machine& m, Registers& r);
void get_set_flag1E(Machine& m, Registers& r);
void get_set_flags1F(Machine& m, Registers& r);
void get_set_flag20(Machine& m, Registers& r);
void get_set_setting23(Machine& m, Registers& r);
// Functions 15h, 16h, 17h: sounds.
void play_sound(Machine& m, Registers& r);
void play_beep(Machine& m, Registers& r);
// Function 2Eh: the status line on or off.
void status_line_switch(Machine& m, Registers& r);
// The status line's refresh on every timer tick while it is on.
void refresh_status_line(Machine& m, const Registers& r);
// Function 30h: the printer-port block transfer.
void block_transfer(Machine& m, Registers& r);
// Function 18h: the sound switches and setting18.
void sound_switches(Machine& m, Registers& r);
// Functions 23h and 28h keep a pair of bytes alike: DH and DL come back as the two were, and
// AL = 01h stores DH and DL first, each only if its bit 7 is clear.
void get_set_byte_pair(Machine& m, Registers& r, platform::Field<std::uint8_t> in_dh,
                       platform::Field<std::uint8_t> in_dl);
// Functions 28h, 29h: language.
void get_set_language(Machine& m, Registers& r);
void language_tables(Machine& m, Registers& r);

// Entered from INT 08h: chains to the previous timer handler.
void timer_hook(Machine& m, Registers& r);

}  // namespace tsrdesk::sysserv
