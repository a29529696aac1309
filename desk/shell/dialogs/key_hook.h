// The desk's hook on INT 16h. Every key that the desk's dialogs read, and those that uiserv's
// menu, message boxes and questions read for it, pass through here, so that:
// - F10 (or Ctrl-C) asks whether to quit wherever the person is, and F1 shows the help of
//   the place;
//   the dialog that waits never sees either key and goes on as it was after the answer;
// - a yes/no question takes y, n and Enter at once (Enter means yes), without a second Enter;
// - the current line of a menu is shown as a bar, following the cursor that the menu puts on
//   it before each key.
// While the alarm popup shows, keys pass untouched: it is alarmpop's turn.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "desk/shell/calls/caller.h"
#include "desk/shell/calls/vector_hook.h"
#include "desk/shell/screen/video.h"

namespace tsrdesk::shell {

// The item rows of a menu that show a bar on the current one.
struct MenuBar {
    ScreenRect rows;  // the inside of the menu's frame
    std::uint8_t normal = 0;
    std::uint8_t selected = 0;
    std::function<void(int)> on_current;  // told the index of the row the bar is on
};

// The bar on item row `row` of the menu, every other item row in the normal colour.
void paint_menu_bar(const Video& video, const MenuBar& bar, int row);

class KeyHook {
  public:
    struct Handlers {
        std::function<void()> quit;  // F10: asks; ends the desk or returns
        std::function<void()> help;  // F1
        std::function<bool()> popup_showing;
        std::function<void()> waiting;  // before the desk waits for a key (not from inside
                                        // the hook's own questions)
        // The alarm popup reads or tests the keyboard; `waits` for a read with no key waiting:
        // its sound is over, it waits for Esc.
        std::function<void(bool waits)> popup_key_call;
    };

    KeyHook(const Caller& caller, const Video& video, Handlers handlers);
    void release() { hook_.release(); }

    // While it lives, keys answer a yes/no question: y or Enter give "y", n gives "n", each
    // followed by Enter; Esc and F10 give Esc; other keys are passed over. `quit_question`
    // says whether the question is the quit question itself (then F10 only cancels it).
    class Answering {
      public:
        Answering(KeyHook& hook, bool quit_question);
        ~Answering();
        Answering(const Answering&) = delete;
        Answering& operator=(const Answering&) = delete;

      private:
        KeyHook* hook_;
        bool was_answering_;
        bool was_quit_question_;
    };
    // Whether F10 cancelled a question, asking to quit next; reading clears it.
    bool take_quit_request() { return std::exchange(quit_requested_, false); }

    // While it lives, a key of `keys` read at the desk's own level (not by a dialog that F1 or
    // F10 opened over it) ends the read as Esc does, so that the dialog that waits goes back;
    // take_exit() then says which key it was. The main menu so opens screens with keys that
    // uiserv's menu passes over.
    class Exits {
      public:
        Exits(KeyHook& hook, std::vector<std::uint16_t> keys);
        ~Exits();
        Exits(const Exits&) = delete;
        Exits& operator=(const Exits&) = delete;

      private:
        KeyHook* hook_;
        std::vector<std::uint16_t> previous_;
    };
    // The key that ended a read under Exits, if one did; reading clears it.
    std::optional<std::uint16_t> take_exit() { return std::exchange(exit_taken_, std::nullopt); }

    // Takes the keys that wait, without waiting for one, for a desk that must not wait (a
    // transfer tests the keyboard between two blocks): whether Esc was among them. Other keys
    // are passed over; F10 and F1 do what they do everywhere.
    bool take_escape();
    // Whether an Esc waits in the BIOS keyboard buffer, read in place: every key is left there.
    // The timer's work may ask it while a long service call runs, before the keys can be taken.
    [[nodiscard]] bool escape_waiting() const;

    // The menu whose current line shows a bar; none to stop.
    void set_menu_bar(std::optional<MenuBar> bar) { bar_ = std::move(bar); }

  private:
    void handle(Machine& m, Registers& r);
    void pass_on(Machine& m, Registers& r);
    // Whether `key` is one the hook handles itself: F10 or Ctrl-C, and F1 outside the help.
    [[nodiscard]] bool is_desk_key(std::uint16_t key) const;
    // A key test: F10 and F1 at the front of the BIOS buffer are taken and handled, and the
    // caller is given the very test that found another key there, or none. A second test of
    // its own would leave a gap in which a key could arrive: a program that polls and then
    // reads what it found (the alarm of 61h/15h) would read F10 or F1 and wait in that read
    // for yet another key.
    void answer_test(Machine& m, Registers& r);
    // F10 asks to quit, F1 shows the help; the dialog counts as the hook's own.
    void handle_desk_key(std::uint16_t key);
    // The key that waits in the BIOS buffer, taken from it. F10 and F1 are handled as a read
    // handles them and give none.
    std::optional<std::uint16_t> take_waiting_key(Machine& m, const Registers& caller);
    [[nodiscard]] std::optional<std::uint16_t> answer(std::uint16_t key);
    void show_bar();

    const Caller* caller_;
    const Video* video_;
    Handlers handlers_;
    VectorHook hook_;
    std::deque<std::uint16_t> pending_;  // keys given before the keyboard is read again
    bool answering_ = false;
    bool quit_question_ = false;
    bool quit_requested_ = false;
    bool in_help_ = false;
    int depth_ = 0;  // reads in progress: above 1 inside a dialog the hook itself opened
    std::optional<MenuBar> bar_;
    std::vector<std::uint16_t> exit_keys_;
    std::optional<std::uint16_t> exit_taken_;
};

}  // namespace tsrdesk::shell
