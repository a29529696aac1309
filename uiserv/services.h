// The functions of interrupt 60h. Each is reached by a near call from the dispatcher with
// CS = uiserv's segment and the caller's other registers.
#pragma once

#include "platform/machine.h"

namespace tsrdesk::uiserv {

using platform::Machine;
using platform::Registers;

// 00h: DS:DX = "1.020".
void GetVersion(Machine& m, Registers& r);
// 01h: the line editor on the FieldBlock at DS:SI. Out: AX = the key that ended it.
void EditLine(Machine& m, Registers& r);
// 02h: DL = identifier (FFh only asks), ES:BX = callback. Out: AL = the identifier before.
void SetCallback(Machine& m, Registers& r);
// 03h: far call to the application callback with the caller's registers; AX = FFFFh if none.
void CallCallback(Machine& m, Registers& r);
// 08h: AL = 0/1 save characters (and attributes), 2/3 restore; DX, CX = corners; DS:SI =
// buffer. All registers preserved.
void SaveRestoreRect(Machine& m, Registers& r);
// 09h: AL = style (ES:BP = FrameChars for 2 and up), DX, CX = corners, BH = page. AX not
// preserved.
void DrawBox(Machine& m, Registers& r);
// 10h: DS:SI = TextList, DI = FFFFh or ES:DI = second list, DX = top-left. Out: CX = bottom
// right, BX = cells, AH = AL = strings, DL one less.
void BoxGeometry(Machine& m, Registers& r);

// 0Fh: the menu.
void MenuSelect(Machine& m, Registers& r);
// 12h: a message box that stays; 13h: the yes/no question; 14h: a message box that saves the
// screen and, with CX other than 0, waits for a key and removes itself.
void ShowMessage(Machine& m, Registers& r);
void AskYesNo(Machine& m, Registers& r);
void ShowMessageWait(Machine& m, Registers& r);
// AskYesNo's input dialog (not in the dispatch table) and the key source of its field.
void PromptInput(Machine& m, Registers& r);
void PromptKeySource(Machine& m, Registers& r);

}  // namespace tsrdesk::uiserv
