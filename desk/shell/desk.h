// The running desk: its hooks, its screen, the dialogs every screen builds on, and the main
// menu's loop. One Desk lives for one run of the shell program, inside that program's call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desk/shell/calls/caller.h"
#include "desk/shell/timer/clock_follower.h"
#include "desk/shell/calls/data_stack.h"
#include "desk/shell/dialogs/key_hook.h"
#include "desk/shell/screen/palette.h"
#include "desk/shell/screen/place.h"
#include "desk/shell/shell_options.h"
#include "desk/shell/timer/timer_hook.h"
#include "desk/shell/calls/uiserv_calls.h"
#include "desk/shell/screen/video.h"
#include "platform/machine_fault.h"

namespace tsrdesk::shell {

// Thrown when the person has said yes to the quit question: everything under way is left,
// and the desk ends from its main loop.
struct QuitDesk : platform::NonLocalExit {};

class BookKeeper;

class Desk {
  public:
    Desk(Machine& machine, const ShellOptions& options, std::uint16_t psp);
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

    [[nodiscard]] const Calls& calls() const { return calls_; }
    [[nodiscard]] DataStack& data() { return data_; }
    [[nodiscard]] const Video& video() const { return *video_; }
    [[nodiscard]] const Palette& palette() const { return palette_; }
    [[nodiscard]] const ShellOptions& options() const { return options_; }
    [[nodiscard]] KeyHook& key_hook() { return *key_hook_; }
    // The book, once it has been read (the desk shows before it reads it).
    [[nodiscard]] BookKeeper* book_keeper() { return book_.get(); }
    // The note as typed, when its file could not take it.
    [[nodiscard]] std::optional<std::string>& unsaved_note() { return unsaved_note_; }

    // --- Places -------------------------------------------------------------------------
    // Row 24 shows the place's keys and F1 its help while the guard lives.
    class InPlace {
      public:
        InPlace(Desk& desk, const Place& place);
        ~InPlace();
        InPlace(const InPlace&) = delete;
        InPlace& operator=(const InPlace&) = delete;

      private:
        Desk* desk_;
        const Place* previous_;
    };
    void show_hint(std::string_view hint) const;

    // --- Dialogs ------------------------------------------------------------------------
    // A yes/no question of the desk's own; Enter and y say yes.
    Answer ask(std::string_view title, std::string_view prompt);
    // The built-in quit question; throws QuitDesk on yes.
    void confirm_quit();
    // A refusal or a notice: uiserv's message box that beeps and waits for a key.
    void refuse(const std::vector<std::string>& lines);
    // A titled box (uiserv's 12h) over the desk until a key is pressed.
    void inform(std::string_view title, const std::vector<std::string>& lines);
    // A menu with the bar on its current line and a hint per item on row 23; at most
    // `height_limit` rows high, frame included, when it is 3 or more.
    std::optional<MenuPosition> menu(ScreenPos corner, std::string_view title,
                                     const std::vector<std::string>& items,
                                     const std::vector<std::string>& second_column,
                                     MenuPosition start,
                                     const std::vector<std::string_view>& hints = {},
                                     std::uint8_t height_limit = 0);

    // --- Fields -------------------------------------------------------------------------
    struct Field {
        ScreenPos at;
        std::uint8_t width = 10;
        std::uint16_t max_length = 10;
        // With a frame (double while editing, single after) and a prompt inside it.
        std::optional<std::string> title;
        std::string prompt;
        std::vector<std::uint16_t> end_keys;  // editor codes
        bool cursor_at_end = true;
        bool replace_on_first_key = false;
        // Told where the text lives while it is edited (valid until edit returns).
        std::function<void(FarPtr)> on_buffer;
    };
    // Edits `text` in place with uiserv's line editor; the editor code of the key that ended it.
    std::uint16_t edit(const Field& field, std::string& text);
    // While it lives the editor's keys come from `source` (which reads them itself).
    class KeySource {
      public:
        KeySource(Desk& desk, std::function<std::uint16_t()> source);
        ~KeySource();
        KeySource(const KeySource&) = delete;
        KeySource& operator=(const KeySource&) = delete;

      private:
        Desk* desk_;
        std::function<std::uint16_t()> previous_;
    };
    // The next key for the editor, in its codes, read through the BIOS.
    [[nodiscard]] std::uint16_t read_editor_key() const;
    // Takes the keys that wait, without waiting for one: whether Esc was among them. Other
    // keys are passed over; F10 and F1 do what they do everywhere.
    bool escape_pressed();
    // Whether an Esc waits in the BIOS keyboard buffer; every key is left there. The timer's
    // work may ask it while a long service call runs, before the keys can be taken.
    [[nodiscard]] bool escape_waiting() const;

    // --- Work done from the timer ---------------------------------------------------------
    // While it lives, `work` runs once a second from the timer hook (after the tick's
    // end-of-interrupt, with interrupts enabled), except while the alarm popup shows.
    class EverySecond {
      public:
        EverySecond(Desk& desk, std::function<void()> work);
        ~EverySecond();
        EverySecond(const EverySecond&) = delete;
        EverySecond& operator=(const EverySecond&) = delete;

      private:
        Desk* desk_;
        int id_;
    };
    // While it lives, `work` runs at every tick from the timer hook, except while the alarm
    // popup shows or a dialog opened after it stands over the screen. So it may write to video
    // memory while a service call that takes a while (a transfer's block) runs.
    class EveryTick {
      public:
        EveryTick(Desk& desk, std::function<void()> work);
        ~EveryTick();
        EveryTick(const EveryTick&) = delete;
        EveryTick& operator=(const EveryTick&) = delete;

      private:
        friend class Desk;
        Desk* desk_;
        std::function<void()> work_;
        int overlays_;
    };
    // While it lives, the timer's work redraws the view with `redraw` when the book has changed
    // or the minute has, unless a dialog stands over it. `redraw` writes only to video memory.
    class LiveView {
      public:
        LiveView(Desk& desk, std::function<void()> redraw);
        ~LiveView();
        LiveView(const LiveView&) = delete;
        LiveView& operator=(const LiveView&) = delete;

      private:
        friend class Desk;
        Desk* desk_;
        std::function<void()> redraw_;
        std::uint64_t version_;
        int minute_;
    };

    // Whether the alarm popup shows now.
    [[nodiscard]] bool popup_showing() const;

    // --- The screen ---------------------------------------------------------------------
    // Rows 1-24 drawn afresh: the menu's place, the Today panel, the keys.
    void draw_desk();
    // The main menu drawn in its inactive look, at its last position.
    void draw_main_menu_inactive();

    // A rectangle's characters and attributes, saved on the data stack and put back by
    // restore() (not by the destructor: an exception that leaves the dialog ends the desk).
    class SavedArea {
      public:
        SavedArea(Desk& desk, ScreenRect rect);
        void restore();

      private:
        Desk* desk_;
        ScreenRect rect_;
        FarPtr buffer_;
        bool restored_ = false;
    };

  private:
    void start();
    void finish();
    void main_loop();
    void run_item(int item);
    void show_keys(const Place& place) const;
    void show_help();
    // A yes/no question of uiserv's (the built-in one without `question`) over a saved area.
    Answer pose(std::optional<FarPtr> question, std::size_t prompt_size, bool quit_question);
    void draw_title_row();
    void on_tick();
    void on_second();
    enum class PopupPhase { None, Sounding, Waiting };
    void popup_up(bool waits_for_esc);
    void popup_gone();
    void show_popup_keys(PopupPhase phase);
    void refresh_live_view();
    [[nodiscard]] int minute_now() const;

    Machine& machine_;
    ShellOptions options_;
    Calls calls_;
    DataStack data_;
    Palette palette_ = Palette::colour();
    std::optional<Video> video_;
    std::unique_ptr<KeyHook> key_hook_;
    std::unique_ptr<TimerHook> timer_hook_;
    std::unique_ptr<BookKeeper> book_;
    std::optional<ClockFollower> clock_;
    std::vector<LiveView*> live_views_;
    std::vector<EveryTick*> tick_work_;
    int overlays_ = 0;  // dialogs standing over the desk now
    std::uint16_t system_data_ = 0;
    std::uint8_t cursor_shape_at_start_ = 1;
    bool insert_at_start_ = false;
    const Place* place_ = nullptr;
    std::function<std::uint16_t()> key_source_;
    std::function<void()> on_main_menu_wait_;
    std::vector<std::pair<int, std::function<void()>>> second_work_;
    int next_work_id_ = 0;
    bool in_second_work_ = false;
    bool at_main_menu_ = false;
    MenuPosition main_menu_;
    // The alarm popup's area: its attributes while the popup shows.
    std::optional<std::string> popup_attributes_;
    PopupPhase popup_phase_ = PopupPhase::None;
    std::optional<std::string> unsaved_note_;
};

}  // namespace tsrdesk::shell
