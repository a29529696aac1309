// The desk's key words, checked when the tests compile: the words the BIOS gives and the
// line editor's codes of them.
#include "desk/shell/key_codes.h"

namespace tsrdesk::shell::keys {

static_assert(kEsc == 0x011B && kEnter == 0x1C0D && kTab == 0x0F09 && kShiftTab == 0x0F00);
static_assert(kF1 == 0x3B00 && kF2 == 0x3C00 && kF10 == 0x4400);
static_assert(kUp == 0x4800 && kDown == 0x5000 && kLeft == 0x4B00 && kRight == 0x4D00);
static_assert(kPgUp == 0x4900 && kPgDn == 0x5100 && kHome == 0x4700 && kEnd == 0x4F00);
static_assert(kIns == 0x5200 && kDel == 0x5300 && kSpace == 0x3920 && kCtrlC == 0x2E03);
static_assert(kEditorEnter == 0x000D && kEditorEsc == 0x001B && kEditorTab == 0x0009);
static_assert(kEditorShiftTab == 0x010F && kEditorUp == 0x0148 && kEditorDown == 0x0150);
static_assert(kEditorF2 == 0x013C && kEditorNothing == 0x0152);

}  // namespace tsrdesk::shell::keys
