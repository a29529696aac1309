// The desk's INT 16h hook: F10, F1, one-key answers and the menu bar.
#include "desk/shell/dialogs/key_hook.h"

#include <algorithm>

#include "desk/shell/calls/bios_calls.h"
#include "desk/shell/calls/desk_segment.h"
#include "desk/shell/key_codes.h"
#include "desk/shell/scoped.h"
#include "platform/bda.h"

namespace tsrdesk::shell {

namespace {

constexpr std::uint16_t kAnswerYes = 0x1579, kAnswerNo = 0x316E;

}  // namespace

KeyHook::KeyHook(const Caller& caller, const Video& video, Handlers handlers)
    : caller_(&caller),
      video_(&video),
      handlers_(std::move(handlers)),
      hook_(caller, 0x16, caller.at(layout::kKeyHookEntry),
            [this](Machine& m, Registers& r) { handle(m, r); }) {}

KeyHook::Answering::Answering(KeyHook& hook, bool quit_question)
    : hook_(&hook), was_answering_(hook.answering_), was_quit_question_(hook.quit_question_) {
    hook.answering_ = true;
    hook.quit_question_ = quit_question;
    hook.pending_.clear();
}

KeyHook::Answering::~Answering() {
    hook_->answering_ = was_answering_;
    hook_->quit_question_ = was_quit_question_;
    hook_->pending_.clear();
}

KeyHook::Exits::Exits(KeyHook& hook, std::vector<std::uint16_t> keys)
    : hook_(&hook), previous_(std::exchange(hook.exit_keys_, std::move(keys))) {
    hook.exit_taken_.reset();
}

KeyHook::Exits::~Exits() {
    hook_->exit_keys_ = std::move(previous_);
}

void KeyHook::pass_on(Machine& m, Registers& r) {
    m.chain(hook_.previous(), r);
    // The BIOS reports a key test in the zero flag; our own IRET must hand it on.
    m.set_returned_flag(r, platform::Flag::Zero, r.flag(platform::Flag::Zero));
}

void KeyHook::handle(Machine& m, Registers& r) {
    const std::uint8_t function = r.ah();
    // The shift state (sysserv's status line asks it at every tick) is the BIOS's to give, and
    // it reports nothing in the flags: passed on before any other work.
    if (function == 0x02 || function == 0x12) return m.chain(hook_.previous(), r);
    const bool read = function == 0x00 || function == 0x10;
    const bool test = function == 0x01 || function == 0x11;
    if (!read && !test) return pass_on(m, r);
    if (handlers_.popup_showing()) {
        if (handlers_.popup_key_call) {
            bool waits = false;
            if (read) {
                Registers waiting = r;
                waiting.ax = 0x0100;
                m.chain(hook_.previous(), waiting);
                waits = waiting.flag(platform::Flag::Zero);
            }
            handlers_.popup_key_call(waits);
        }
        return pass_on(m, r);
    }
    if (!pending_.empty()) {
        r.ax = pending_.front();
        if (read) pending_.pop_front();
        if (test) m.set_returned_flag(r, platform::Flag::Zero, false);
        return;
    }
    if (test) {
        if (answering_) return pass_on(m, r);
        return answer_test(m, r);
    }

    const ScopedCount depth(depth_);
    for (;;) {
        if (depth_ == 1) {
            show_bar();
            if (handlers_.waiting) handlers_.waiting();
        }
        Registers key = r;
        m.chain(hook_.previous(), key);
        if (answering_) {
            if (const auto given = answer(key.ax)) {
                r.ax = *given;
                return;
            }
            continue;
        }
        if (is_desk_key(key.ax)) {
            handle_desk_key(key.ax);
            continue;
        }
        if (depth_ == 1 && std::ranges::find(exit_keys_, key.ax) != exit_keys_.end()) {
            exit_taken_ = key.ax;
            r.ax = keys::kEsc;
            return;
        }
        r.ax = key.ax;
        return;
    }
}

bool KeyHook::is_desk_key(std::uint16_t key) const {
    return keys::is_quit_key(key) || (key == keys::kF1 && !in_help_);
}

void KeyHook::answer_test(Machine& m, Registers& r) {
    const Registers asked = r;
    for (;;) {
        pass_on(m, r);
        if (r.flag(platform::Flag::Zero) || handlers_.popup_showing() || !is_desk_key(r.ax)) return;
        // F10 or F1 at the front: taken and handled, then the buffer is tested afresh.
        r = asked;
        Registers key = asked;
        key.ax = 0x0000;
        m.chain(hook_.previous(), key);
        if (!is_desk_key(key.ax)) {
            // An alarm popup that came up during the read flushed the F10 the test had seen,
            // and the read waited for the next key: the caller gets that one instead.
            pending_.push_back(key.ax);
            r.ax = key.ax;
            m.set_returned_flag(r, platform::Flag::Zero, false);
            return;
        }
        handle_desk_key(key.ax);
    }
}

void KeyHook::handle_desk_key(std::uint16_t key) {
    const ScopedCount depth(depth_);
    if (keys::is_quit_key(key)) return handlers_.quit();
    const ScopedFlag helping(in_help_);
    handlers_.help();
}

std::optional<std::uint16_t> KeyHook::take_waiting_key(Machine& m, const Registers& caller) {
    if (handlers_.popup_showing()) return std::nullopt;
    Registers test = caller;
    test.ax = 0x0100;
    m.chain(hook_.previous(), test);
    if (test.flag(platform::Flag::Zero)) return std::nullopt;
    Registers key = caller;
    key.ax = 0x0000;
    m.chain(hook_.previous(), key);
    if (!is_desk_key(key.ax)) return key.ax;
    handle_desk_key(key.ax);
    return std::nullopt;
}

bool KeyHook::take_escape() {
    bool escape = false;
    while (const auto key = take_waiting_key(caller_->machine(), caller_->registers()))
        escape = escape || *key == keys::kEsc;
    return escape;
}

bool KeyHook::escape_waiting() const {
    using namespace platform::bda;
    const platform::Memory& memory = caller_->memory();
    const auto word = [&memory](std::uint16_t offset) {
        return memory.read16(FarPtr{kSegment, offset});
    };
    const std::uint16_t first = word(kKeyBufferFirst.offset), last = word(kKeyBufferLast.offset);
    // A ring the BIOS would not keep (poked by a program) is not read: no Esc is seen in it.
    if (first >= last || last - first > 0x100) return false;
    std::uint16_t at = word(kKeyHead.offset);
    const std::uint16_t tail = word(kKeyTail.offset);
    for (int slots = (last - first) / 2; at != tail && slots > 0; --slots) {
        if (at < first || at >= last) return false;
        if (word(at) == keys::kEsc) return true;
        at = static_cast<std::uint16_t>(at + 2 >= last ? first : at + 2);
    }
    return false;
}

std::optional<std::uint16_t> KeyHook::answer(std::uint16_t key) {
    const std::uint8_t ch = keys::character(key);
    if (ch == 'y' || ch == 'Y' || key == keys::kEnter) {
        pending_.push_back(keys::kEnter);
        return kAnswerYes;
    }
    if (ch == 'n' || ch == 'N') {
        pending_.push_back(keys::kEnter);
        return kAnswerNo;
    }
    if (keys::is_quit_key(key)) {
        if (!quit_question_) quit_requested_ = true;
        return keys::kEsc;
    }
    if (key == keys::kEsc) return keys::kEsc;
    return std::nullopt;
}

void KeyHook::show_bar() {
    if (!bar_) return;
    const ScreenPos at = cursor(*caller_);
    const ScreenRect& rows = bar_->rows;
    const bool on_item =
        at.row >= rows.top() && at.row <= rows.bottom() && at.column == rows.left() + 1;
    if (!on_item) return;
    paint_menu_bar(*video_, *bar_, at.row);
    if (bar_->on_current) bar_->on_current(at.row - rows.top());
}

void paint_menu_bar(const Video& video, const MenuBar& bar, int row) {
    const ScreenRect& rows = bar.rows;
    const int width = rows.right() - rows.left() + 1;
    for (int r = rows.top(); r <= rows.bottom(); ++r)
        video.paint(r, rows.left(), width, r == row ? bar.selected : bar.normal);
}

}  // namespace tsrdesk::shell
