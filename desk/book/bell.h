// Which of the programs that have one book open rings its alarms, and from when on they are
// owed: so that a person with a desk and `tsrdesk watch` open (or two of either) hears each
// alarm once, and a program started again neither rings what rang nor passes over what came
// while none rang.
//
// Every program that would ring a book holds ".NAME.bell" beside it open for its whole run and
// rings only while it holds the file's flock: the first to take it rings, the others stand by
// and try again now and then, and the first to try after the holder has ended takes over. The
// kernel drops the lock when its holder ends, however it ends, so no stale bell stays behind;
// and the file is closed then, which a program watching the folder with inotify sees at once.
//
// The holder writes in the file the moment from which alarms are owed: every occurrence before
// it has rung (what rang has moved on in the book, or left it). The program that rings next,
// the same one started again or another taking over, owes the occurrences from there on.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "desk/book/appointment.h"
#include "files/descriptor.h"

namespace tsrdesk::book {

class Bell {
  public:
    // What the file says.
    struct Record {
        std::optional<Moment> owed_from;  // none before anyone rang the book
        std::string holder;               // "tsrdesk watch (pid 4711)"; empty when not known
    };

    // Opens the bell of `book` (beside the target of a symbolic link, as the lock is), making
    // the file when it is missing, without taking it. `kind` names this program in the record
    // ("a desk", "tsrdesk watch"), followed by its pid. Throws BookError saying why when the
    // file cannot be opened.
    Bell(const std::filesystem::path& book, std::string kind);

    // Takes the bell when no other program holds it; whether this one holds it now.
    bool try_take();
    [[nodiscard]] bool held() const { return held_; }

    // What the file holds now: after try_take, the last holder's record.
    [[nodiscard]] Record read() const;
    // The holder's record: alarms are owed from `owed_from` on, and this program rings them.
    // Does nothing unless this program holds the bell, or when it says so already.
    void write(Moment owed_from);

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    static std::filesystem::path bell_path(const std::filesystem::path& book);

  private:
    std::filesystem::path path_;
    std::string kind_;
    files::Descriptor fd_;
    bool held_ = false;
    std::optional<Moment> written_;
};

}  // namespace tsrdesk::book
