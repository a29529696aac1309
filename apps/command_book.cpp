// Finding the book of a command, and telling a person when it is not where they said.
#include "apps/command_book.h"

#include <ostream>

#include "desk/book/book_error.h"
#include "desk/book/book_path.h"
#include "files/open_file.h"

namespace tsrdesk::app {

std::filesystem::path book_path(const CommandLine& line) {
    if (const auto given = line.options.find("book"); given != line.options.end()) {
        if (given->second.empty()) throw CommandRefusal{"--book needs a file name", true};
        return given->second;
    }
    return book::default_book_path();
}

book::Book load_existing(book::BookFile& file, const CommandLine& line) {
    if (line.has("book") && file.missing()) {
        const std::string name = file.path().string();
        const std::filesystem::path target = files::link_target(file.path());
        const std::string link =
            target == file.path() ? "" : " (a symbolic link to " + target.string() + ")";
        throw book::BookError("there is no book at " + name + link +
                              ": check the name; `tsrdesk add --book " + name +
                              " ...` starts a new book there");
    }
    return file.load();
}

void note_new_book(const book::BookFile& file, std::ostream& err) {
    err << "tsrdesk: note: there was no book at " << file.path().string()
        << ", so a new one was started there\n";
}

}  // namespace tsrdesk::app
