// The note: one line of text edited with uiserv's line editor in a frame, kept in a file of its
// own. It is saved when the editor ends (Enter or Esc), when the desk quits or its terminal
// hangs up, and while the person types, within a second of each pause, so nothing typed is
// lost.
#pragma once

namespace tsrdesk::shell {

class Desk;

// Returns when the person leaves the note.
void run_note(Desk& desk);

}  // namespace tsrdesk::shell
