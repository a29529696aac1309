// The book a command works on: the one that --book names, or the default one.
#pragma once

#include <filesystem>
#include <iosfwd>

#include "apps/command_options.h"
#include "desk/book/book.h"
#include "desk/book/book_file.h"

namespace tsrdesk::app {

// The book that --book names, or the default one.
std::filesystem::path book_path(const CommandLine& line);

// The book of a command that only reads it (list, next, export). A book that --book names
// must be there: a missing one is most likely a mistyped name, and BookError says so. The
// default book, before its first appointment, is empty.
book::Book load_existing(book::BookFile& file, const CommandLine& line);

// Tells on `err` that a change has just made a new book at the file's path.
void note_new_book(const book::BookFile& file, std::ostream& err);

}  // namespace tsrdesk::app
