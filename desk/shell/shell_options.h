// What the desk is told when it starts: its files, its label and the front end's key legend.
#pragma once

#include <filesystem>
#include <string>

namespace tsrdesk::shell {

struct ShellOptions {
    // The appointment book's file.
    std::filesystem::path book_file;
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
};

}  // namespace tsrdesk::shell
