// Console helpers shared by uiserv's dialogs, menu and line editor. Each takes the register
// file of its caller and keeps every register it does not name.
#pragma once

#include "platform/machine.h"

namespace tsrdesk::uiserv {

using platform::Machine;
using platform::Registers;

// AL = character: BIOS teletype on page 0 (07h, 08h, 0Ah, 0Dh act as the BIOS makes them).
void PutChar(Machine& m, const Registers& r);
// DX = position: the page-0 cursor goes there.
void SetCursor(Machine& m, const Registers& r);
// DX = a frame's top-left corner, CH = rows, CL = content width: blanks over CH rows of CL + 2
// cells from row DH + 1, column DL + 1; attributes stay.
void ClearBoxInterior(Machine& m, const Registers& r);
// DX = top-left, CX = bottom-right corner of a frame: blanks over its inside.
void ClearRectInterior(Machine& m, const Registers& r);
// DS:SI = title, DX = a frame's top-left corner, CL = width to centre over: a blank, the title
// and a blank on row DH. Out: SI = the byte after the title's zero byte; BH = 00h.
void PutCentredTitle(Machine& m, Registers& r);
// DS:SI = TextList with a title; DI = FFFFh or ES:DI = a second list. Out: CH = strings after
// the title; AH = widest of the first list; AL = widest display width of the second list
// (unchanged for DI = FFFFh); CL = total width.
void MeasureText(Machine& m, Registers& r);
// AL = frame style (ES:BP = FrameChars for 2 and up), DX, CX = corners, DS:SI = title: the
// frame on page 0 with the title in caret form on its top edge. Out: DI = the byte after the
// title's zero byte; AX, BX, CX, DX not preserved.
void DrawTitledBox(Machine& m, Registers& r);
// ES:DI = string. Out: AX = CX = its length.
void StrLen(Machine& m, Registers& r);
// ES:SI = source, ES:DI = destination, CX = count: copies so that overlapping areas come out
// right.
void MoveBytes(Machine& m, Registers& r);
// ES:DI = words ended by 0000h, AX = value: whether AX is among them. A list holding only the
// 0000h word answers found.
bool FindWord(Machine& m, const Registers& r);
// AX = the smaller of AX and BX as signed numbers.
void MinSigned(Machine& m, Registers& r);

}  // namespace tsrdesk::uiserv
