// The running desk: it takes over the keyboard and the timer, shows its screen, reads the book,
// runs the main menu until the person quits, and gives everything back. One Desk lives for one
// run of the shell program, inside that program's call.
//
// Each screen is given the Desk and takes from it the parts it uses. Each part has a header of
// its own, which the screen includes:
//   caller()       calls/caller.h and the *_calls.h beside it: the interrupts the desk calls
//   data()         calls/data_stack.h: room in the desk's segment for what it hands the services
//   video()        screen/video.h: writes straight into video memory
//   palette()      screen/palette.h: the desk's colours
//   places()       screen/places.h: where the person is (row 24 and its keys, the hint row)
//   dialogs()      dialogs/dialogs.h: questions, message boxes, menus, saved areas
//   fields()       dialogs/field_editor.h: fields edited with uiserv's line editor
//   keys()         dialogs/key_hook.h: the keys that wait, taken between two service calls
//   timers()       timer/timer_work.h: work done from the timer while the screen waits
//   options()      shell_options.h: the desk's files, label and front end
//   book_keeper()  appointments/book_keeper.h: the appointment book, once it has been read
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tsrdesk::platform {
class Machine;
}

namespace tsrdesk::shell {

class AlarmPopup;
class BookKeeper;
class Caller;
class ClockFollower;
class DataStack;
class Dialogs;
class FieldEditor;
class KeyHook;
class MainMenu;
class Places;
class TimerHook;
class TimerWork;
class Video;
struct Palette;
struct ShellOptions;

class Desk {
  public:
    Desk(platform::Machine& machine, const ShellOptions& options, std::uint16_t psp);
    ~Desk();
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    // Runs the desk until the person quits; the program's exit code.
    std::uint8_t run();

    // Called each time the main menu waits for a key (the headless screen takes its picture
    // there, then ends the desk by throwing QuitDesk).
    void on_main_menu_wait(std::function<void()> callback) {
        on_main_menu_wait_ = std::move(callback);
    }

    // --- The parts, for the screens (all there once run() has started the desk) ---
    [[nodiscard]] const Caller& caller() const { return *caller_; }
    [[nodiscard]] DataStack& data() { return *data_; }
    [[nodiscard]] const Video& video() const { return *video_; }
    [[nodiscard]] const Palette& palette() const { return *palette_; }
    [[nodiscard]] Places& places() { return *places_; }
    [[nodiscard]] Dialogs& dialogs() { return *dialogs_; }
    [[nodiscard]] FieldEditor& fields() { return *fields_; }
    [[nodiscard]] KeyHook& keys() { return *key_hook_; }
    [[nodiscard]] TimerWork& timers() { return *timers_; }
    [[nodiscard]] const ShellOptions& options() const { return *options_; }
    // The book, once it has been read (the desk shows before it reads it).
    [[nodiscard]] BookKeeper* book_keeper() { return book_.get(); }
    // The note as typed, when its file could not take it.
    [[nodiscard]] std::optional<std::string>& unsaved_note() { return unsaved_note_; }

  private:
    void start();
    void finish();
    void draw_title_row();
    // The desk's work from its timer hook.
    void on_tick();
    void on_second();

    platform::Machine& machine_;
    std::unique_ptr<ShellOptions> options_;
    std::unique_ptr<Caller> caller_;
    std::unique_ptr<DataStack> data_;
    std::unique_ptr<Palette> palette_;
    std::unique_ptr<Video> video_;
    std::unique_ptr<Places> places_;
    std::unique_ptr<AlarmPopup> popup_;
    std::unique_ptr<FieldEditor> fields_;
    std::unique_ptr<KeyHook> key_hook_;
    std::unique_ptr<Dialogs> dialogs_;
    std::unique_ptr<TimerWork> timers_;
    std::unique_ptr<TimerHook> timer_hook_;
    std::unique_ptr<ClockFollower> clock_;
    std::unique_ptr<BookKeeper> book_;
    std::unique_ptr<MainMenu> main_menu_;
    std::optional<std::string> unsaved_note_;
    std::function<void()> on_main_menu_wait_;
    std::uint8_t cursor_shape_at_start_ = 1;
    bool insert_at_start_ = false;
    bool in_second_work_ = false;
};

}  // namespace tsrdesk::shell
