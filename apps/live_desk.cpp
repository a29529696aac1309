// Wires the live desk: machine, terminal, screenshots, the cable to another desk, the shell.
#include "apps/live_desk.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>

#include "apps/book_copy.h"
#include "apps/cable_peer.h"
#include "apps/desk_clock.h"
#include "apps/desk_machine.h"
#include "apps/desk_wakeups.h"
#include "cable/cable_error.h"
#include "cable/socket_cable.h"
#include "cable/socket_path.h"
#include "desk/book/book_path.h"
#include "desk/shell/key_codes.h"
#include "desk/shell/shell.h"
#include "picture/picture_error.h"
#include "picture/saved_picture.h"
#include "terminal/key_bindings.h"
#include "terminal/live_terminal.h"

namespace tsrdesk::app {

namespace {

// F12: the screen as a picture and as text in the user's pictures directory.
std::string save_picture(const platform::Screen& screen) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    try {
        const auto saved = picture::save_screen_picture(screen, local);
        return "saved " + saved.png.string() + " and " + saved.text.filename().string();
    } catch (const picture::PictureError& e) {
        return std::string("no picture: ") + e.what();
    }
}

}  // namespace

std::filesystem::path cable_socket_path(const std::filesystem::path& given) {
    if (given.empty()) return cable::default_socket_path();
    if (given == given.filename()) return cable::default_socket_path().parent_path() / given;
    return given;
}

int run_live_desk(const DeskOptions& options) {
    const DeskClock clock(options);
    // A demo clock would ring the book's alarms and move them on at its own moments: it
    // works on a copy, and the screens say so.
    shell::ShellOptions shell_options;
    std::optional<BookCopy> copy;
    if (clock.demo()) {
        const std::filesystem::path book =
            options.book.empty() ? book::default_book_path() : options.book;
        copy.emplace(book);
        shell_options.book_file = copy->path();
        shell_options.book_copied_from = book;
        shell_options.note_file = book.parent_path() / "note";
    } else {
        shell_options.book_file = options.book;
    }
    terminal::LiveTerminal* live = nullptr;
    // The PC's clock is compared with the host's at the moment its virtual time stands for:
    // an idle desk runs the time it slept through at once when it wakes.
    shell_options.host_clock = [&clock, &live] {
        return clock.now(live ? live->behind() : std::chrono::nanoseconds{0});
    };
    const auto machine = boot_desk_machine(clock.start());
    terminal::LiveOptions live_options;
    live_options.quiet = options.quiet;
    live_options.wav_path = options.wav.string();
    // The desk's own keys, which work wherever the person is: quit and help.
    live_options.type_ahead.own_keys = {shell::keys::kF10, shell::keys::kF1};
    live_options.on_host_action = [&](terminal::HostAction action) {
        if (action == terminal::HostAction::Screenshot && live)
            live->notify(save_picture(machine->screen()));
    };
    // The cable is plugged in before the terminal is taken, so that a path that cannot be used
    // is said on the plain terminal.
    std::unique_ptr<cable::SocketCable> link;
    if (options.cable) {
        if (machine->parallel_ports().empty())
            throw cable::CableError("the desk's PC has no printer port for the cable");
        link = std::make_unique<cable::SocketCable>(machine->parallel_ports().front(),
                                                    cable_socket_path(*options.cable));
    }
    terminal::LiveTerminal terminal(*machine, live_options);
    live = &terminal;
    const DeskWakeups wakeups(terminal, *machine, shell_options, clock.shift());
    // The demo's copy goes before the terminal gives its signal handlers back: a second
    // hangup in between would end the process and leave the copy behind.
    struct CopyGoesFirst {
        std::optional<BookCopy>& copy;
        ~CopyGoesFirst() { copy.reset(); }
    } copy_goes_first{copy};
    if (link)
        terminal.set_peer(cable_peer_link(*link, machine->parallel_ports().front(),
                                          [&](std::string_view what) { terminal.notify(what); }));
    shell_options.quiet = options.quiet;
    shell_options.cable_plugged = options.cable.has_value();
    shell_options.lock_key_legend = std::string(terminal::lock_key_legend());
    try {
        return shell::run_shell(*machine, shell_options);
    } catch (const terminal::SessionEnded& ended) {
        return ended.exit_status();
    }
}

}  // namespace tsrdesk::app
