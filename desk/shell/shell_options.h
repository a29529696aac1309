// What the desk is told when it starts: its files, its label and the front end's key legend.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/calendar_time.h"

namespace tsrdesk::shell {

// The moment the PC's clock should read now: the host's local time, or a demo clock's.
using HostClock = std::function<platform::CalendarTime()>;

struct ShellOptions {
    // The appointment book's file.
    std::filesystem::path book_file;
    // Set when book_file is a copy of the person's book (the desk runs on a demo clock): the
    // book it copies, which the screens name as left as it is.
    std::filesystem::path book_copied_from;
    // The file that keeps the note.
    std::filesystem::path note_file;
    // How the terminal gives the lock keys, for row 24 (e.g. "^N Num  ^K Caps  ^S Scroll");
    // empty when the keys need no legend.
    std::string lock_key_legend;
    // The desk's label in the alarm popup's title, at most 19 characters.
    std::string label = "tsrdesk";
    // False for runs that must leave the person's files as they are (the headless screen):
    // nothing is written then; the book is only shown, and its alarms do not ring (the desk
    // could not save where the popup moves an appointment to).
    bool may_write_files = true;
    // False when nothing is joined to the printer port (the live desk started without
    // --cable): Transfer says so at once instead of waiting for a desk that cannot come.
    bool cable_plugged = true;
    // The speaker is not heard (--quiet): the PC's alarm sound is switched off at the start.
    bool quiet = false;
    // Where the PC's clock follows (ClockFollower); none for a clock left to itself, as in
    // headless runs, whose virtual time runs apart from the host's.
    HostClock host_clock;
    // Whether the book's file may have changed since the last call (the host watches it);
    // asked before each look at the file. None: the file is looked at every second.
    std::function<bool()> book_may_have_changed;
    // Whether the host's clock may have parted from the PC's since the last call (it was set,
    // the host woke from a suspend, the zone's offset changed, some time passed); asked before
    // each comparison of the two. None: they are compared every second.
    std::function<bool()> host_clock_may_have_parted;
};

}  // namespace tsrdesk::shell
