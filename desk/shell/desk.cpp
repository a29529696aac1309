// The desk's life: taking over the keyboard and the timer, the screen, the book, the main menu,
// the work it does from the timer, and giving everything back at the end.
#include "desk/shell/desk.h"

#include <stdexcept>

#include "desk/book/book_path.h"
#include "desk/shell/alarm_popup.h"
#include "desk/shell/appointments/book_keeper.h"
#include "desk/shell/calls/bios_calls.h"
#include "desk/shell/calls/caller.h"
#include "desk/shell/calls/data_stack.h"
#include "desk/shell/calls/desk_segment.h"
#include "desk/shell/calls/dos_calls.h"
#include "desk/shell/calls/sysserv_calls.h"
#include "desk/shell/dialogs/dialogs.h"
#include "desk/shell/dialogs/field_editor.h"
#include "desk/shell/dialogs/key_hook.h"
#include "desk/shell/main_menu.h"
#include "desk/shell/quit_desk.h"
#include "desk/shell/scoped.h"
#include "desk/shell/screen/palette.h"
#include "desk/shell/screen/pc_text.h"
#include "desk/shell/screen/places.h"
#include "desk/shell/screen/screen_layout.h"
#include "desk/shell/screen/video.h"
#include "desk/shell/shell_options.h"
#include "desk/shell/timer/clock_follower.h"
#include "desk/shell/timer/timer_hook.h"
#include "desk/shell/timer/timer_work.h"

namespace tsrdesk::shell {

namespace {

constexpr std::uint16_t kTextVideo = 0xB800, kMonochromeVideo = 0xB000;
constexpr std::string_view kName = " tsrdesk";
constexpr std::uint8_t kStatusAttribute = 0x07;  // sysserv writes its cells in 07h

}  // namespace

Desk::Desk(Machine& machine, const ShellOptions& options, std::uint16_t psp)
    : machine_(machine),
      options_(std::make_unique<ShellOptions>(options)),
      caller_(std::make_unique<Caller>(machine, psp)),
      data_(
          std::make_unique<DataStack>(machine.memory(), psp, layout::kDataBegin, layout::kDataEnd)),
      palette_(std::make_unique<Palette>(Palette::colour())) {}

Desk::~Desk() {
    if (book_) book_->withdraw();
}

std::uint8_t Desk::run() {
    const Caller& caller = *caller_;
    // Like a .COM program the desk got all free memory; it keeps one segment and leaves the
    // rest for the blocks it asks DOS for.
    if (!resize_own_block(caller, layout::kParagraphs)) {
        print(caller, "tsrdesk: the desk needs 64 KiB of memory\r\n");
        return 1;
    }
    if (!has_signature(caller, 0x61, "ZEM DS") || !has_signature(caller, 0x60, "ZEM II")) {
        print(caller, "tsrdesk: load sysserv and uiserv before the desk\r\n");
        return 1;
    }
    start();
    // The desk shows before the book is read, so that an alarm of this very minute, which
    // rings as soon as the queue is written, pops up over it.
    main_menu_ = std::make_unique<MainMenu>(*this);
    main_menu_->draw_desk();
    std::optional<std::string> failure;
    try {
        ShellOptions& options = *options_;
        if (options.book_file.empty()) options.book_file = book::default_book_path();
        if (options.note_file.empty()) options.note_file = options.book_file.parent_path() / "note";
        book_ = std::make_unique<BookKeeper>(caller, options.book_file, options.label,
                                             !options.may_write_files);
        if (options.book_may_have_changed) book_->set_change_hint(options.book_may_have_changed);
    } catch (const platform::MachineFault&) {
        throw;
    } catch (const std::invalid_argument& e) {  // a label the popup cannot show
        failure = e.what();
    } catch (const std::runtime_error& e) {  // no book path, no memory for the alarm list
        failure = e.what();
    }
    if (failure) {
        finish();
        print(caller, pc_text("tsrdesk: " + *failure) + "\r\n");
        return 1;
    }
    try {
        main_menu_->run();
    } catch (const QuitDesk&) {
    }
    finish();
    return 0;
}

void Desk::start() {
    const Caller& caller = *caller_;
    std::uint8_t mode = video_mode(caller);
    if (mode != 3 && mode != 7) {
        set_video_mode(caller, 3);
        mode = 3;
    }
    *palette_ = mode == 7 ? Palette::monochrome() : Palette::colour();
    video_ = std::make_unique<Video>(machine_.memory(), mode == 7 ? kMonochromeVideo : kTextVideo);
    places_ = std::make_unique<Places>(*video_, *palette_, options_->lock_key_legend);
    popup_ = std::make_unique<AlarmPopup>(caller, *video_, *palette_, *places_);
    cursor_shape_at_start_ = cursor_shape(caller);
    // The editors insert, as a person expects of Backspace (in overwrite it only moves left);
    // Ins switches to overwrite, and INS on the status line tells which.
    insert_at_start_ = insert_state(caller);
    set_insert_state(caller, true);

    fields_ = std::make_unique<FieldEditor>(caller, *data_);
    key_hook_ = std::make_unique<KeyHook>(
        caller, *video_,
        KeyHook::Handlers{
            [this] { dialogs_->confirm_quit(); },
            [this] {
                if (const Place* here = places_->current()) dialogs_->show_help(*here);
            },
            [this] { return popup_->showing(); },
            [this] {
                if (on_main_menu_wait_ && main_menu_ && main_menu_->waiting()) on_main_menu_wait_();
            },
            [this](bool waits) { popup_->shows(waits); },
        });
    dialogs_ = std::make_unique<Dialogs>(caller, *data_, *video_, *palette_, *key_hook_, *places_);
    timers_ = std::make_unique<TimerWork>(
        [this] { return dialogs_->standing(); },
        [this] {
            const ClockTime t = clock_time(*caller_);
            return ViewStamp{book_ ? book_->version() : 0, t.hour * 60 + t.minute};
        });
    timer_hook_ = std::make_unique<TimerHook>(
        caller, [this] { on_tick(); }, [this] { on_second(); });

    if (options_->host_clock)
        clock_ = std::make_unique<ClockFollower>(caller, options_->host_clock,
                                                 options_->host_clock_may_have_parted);
    // Nothing is heard: an alarm sound would only take the first Esc, so it is switched off
    // and one Esc closes the popup (the Sounds screen can switch it on again).
    if (options_->quiet) set_sound_on(caller, SoundSwitch::Alarm, false);
    // The printer port's lines idle: a desk at the other end of the cable sees this one there.
    set_transfer_lines_idle(caller);
    choose_video_segment(caller);
    draw_title_row();
    status_line_on(caller, layout::kStatusLine);
}

void Desk::finish() {
    const Caller& caller = *caller_;
    if (book_) book_->close();
    status_line_off(caller);
    timer_hook_->release();
    key_hook_->release();
    video_->clear({{0, 0}, {24, 79}}, 0x07);
    set_cursor_shape(caller, cursor_shape_at_start_);
    set_insert_state(caller, insert_at_start_);
    set_cursor(caller, {0, 0});
}

// Row 0: the name, and sysserv's status line beside it.
void Desk::draw_title_row() {
    video_->clear({{0, 0}, {0, 79}}, kStatusAttribute);
    video_->write(layout::kTitleRow, 0, kName, palette_->title);
}

void Desk::on_tick() {
    if (popup_->showing()) return popup_->shows(false);
    popup_->gone();
    timers_->run_tick_work();
}

void Desk::on_second() {
    if (in_second_work_) return;
    const ScopedFlag working(in_second_work_);
    // The clock follows the host's even while the popup shows; the status line is drawn
    // afresh from it. The book's queue follows the new minute below, once no popup shows.
    if (clock_ && clock_->follow()) status_line_on(*caller_, layout::kStatusLine);
    if (popup_->showing() || !book_) return;
    book_->keep_in_step();
    timers_->run_second_work();
    timers_->refresh_live_view();
}

}  // namespace tsrdesk::shell
