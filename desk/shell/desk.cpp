// The desk's life: taking over the keyboard and the timer, the screen, the main menu, and
// giving everything back at the end.
#include "desk/shell/desk.h"

#include "common/alarm_list_layout.h"
#include "desk/book/book_error.h"
#include "desk/book/book_path.h"
#include "desk/shell/appointments/book_keeper.h"
#include "desk/shell/key_codes.h"
#include "desk/shell/calls/desk_segment.h"
#include "desk/shell/screen/pc_text.h"
#include "desk/shell/scoped.h"
#include "desk/shell/calls/sysserv_calls.h"
#include "platform/bda.h"

namespace tsrdesk::shell {

namespace {

// The popup's area, below the screen origin (which sysserv keeps at 0, 0).
constexpr ScreenRect kPopupArea{{2, 0}, {4, 39}};

constexpr std::uint16_t kTextVideo = 0xB800, kMonochromeVideo = 0xB000;

}  // namespace

Desk::Desk(Machine& machine, const ShellOptions& options, std::uint16_t psp)
    : machine_(machine),
      options_(options),
      calls_(machine, psp),
      data_(machine.memory(), psp, layout::kDataBegin, layout::kDataEnd) {}

Desk::~Desk() {
    if (book_) book_->withdraw();
}

std::uint8_t Desk::run() {
    // Like a .COM program the desk got all free memory; it keeps one segment and leaves the
    // rest for the blocks it asks DOS for.
    if (!calls_.resize_own_block(layout::kParagraphs)) {
        calls_.print("tsrdesk: the desk needs 64 KiB of memory\r\n");
        return 1;
    }
    if (!has_signature(calls_, 0x61, "ZEM DS") || !has_signature(calls_, 0x60, "ZEM II")) {
        calls_.print("tsrdesk: load sysserv and uiserv before the desk\r\n");
        return 1;
    }
    start();
    // The desk shows before the book is read, so that an alarm of this very minute, which
    // rings as soon as the queue is written, pops up over it.
    draw_desk();
    std::optional<std::string> failure;
    try {
        if (options_.book_file.empty()) options_.book_file = book::default_book_path();
        if (options_.note_file.empty())
            options_.note_file = options_.book_file.parent_path() / "note";
        book_ = std::make_unique<BookKeeper>(calls_, options_.book_file, options_.label,
                                             !options_.may_write_files);
    } catch (const platform::MachineFault&) {
        throw;
    } catch (const std::invalid_argument& e) {  // a label the popup cannot show
        failure = e.what();
    } catch (const std::runtime_error& e) {  // no book path, no memory for the alarm list
        failure = e.what();
    }
    if (failure) {
        finish();
        calls_.print(pc_text("tsrdesk: " + *failure) + "\r\n");
        return 1;
    }
    try {
        main_loop();
    } catch (const QuitDesk&) {
    }
    finish();
    return 0;
}

void Desk::start() {
    std::uint8_t mode = calls_.video_mode();
    if (mode != 3 && mode != 7) {
        calls_.set_video_mode(3);
        mode = 3;
    }
    palette_ = mode == 7 ? Palette::monochrome() : Palette::colour();
    video_.emplace(machine_.memory(), mode == 7 ? kMonochromeVideo : kTextVideo);
    system_data_ = system_data_segment(calls_);
    cursor_shape_at_start_ = cursor_shape(calls_);
    // The editors insert, as a person expects of Backspace (in overwrite it only moves left);
    // Ins switches to overwrite, and INS on the status line tells which.
    insert_at_start_ = calls_.insert_state();
    calls_.set_insert_state(true);

    machine_.add_routine(calls_.at(layout::kKeySourceEntry), [this](Machine&, Registers& r) {
        r.ax = key_source_ ? key_source_() : read_editor_key();
    });
    machine_.add_routine(calls_.at(layout::kDeleteHookEntry), [](Machine&, Registers&) {});
    key_hook_ = std::make_unique<KeyHook>(calls_, *video_,
                                          KeyHook::Handlers{
                                              [this] { confirm_quit(); },
                                              [this] { show_help(); },
                                              [this] { return popup_showing(); },
                                              [this] {
                                                  if (on_main_menu_wait_ && at_main_menu_)
                                                      on_main_menu_wait_();
                                              },
                                              [this](bool waits) { popup_up(waits); },
                                          });
    timer_hook_ = std::make_unique<TimerHook>(
        calls_, [this] { on_tick(); }, [this] { on_second(); });

    if (options_.host_clock) clock_.emplace(calls_, options_.host_clock);
    // Nothing is heard: an alarm sound would only take the first Esc, so it is switched off
    // and one Esc closes the popup (the Sounds screen can switch it on again).
    if (options_.quiet) set_sound_on(calls_, SoundSwitch::Alarm, false);
    // The printer port's lines idle: a desk at the other end of the cable sees this one there.
    set_transfer_lines_idle(calls_);
    choose_video_segment(calls_);
    draw_title_row();
    status_line_on(calls_, layout::kStatusLine);
}

void Desk::finish() {
    if (book_) book_->close();
    status_line_off(calls_);
    timer_hook_->release();
    key_hook_->release();
    video_->clear({{0, 0}, {24, 79}}, 0x07);
    set_cursor_shape(calls_, cursor_shape_at_start_);
    calls_.set_insert_state(insert_at_start_);
    calls_.set_cursor({0, 0});
}

std::uint16_t Desk::read_editor_key() const {
    return keys::editor_code(calls_.read_key());
}

bool Desk::escape_pressed() {
    bool escape = false;
    while (const auto key = key_hook_->take_waiting_key(machine_, calls_.registers()))
        escape = escape || *key == keys::kEsc;
    return escape;
}

bool Desk::escape_waiting() const {
    using namespace platform::bda;
    const platform::Memory& memory = machine_.memory();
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

Desk::KeySource::KeySource(Desk& desk, std::function<std::uint16_t()> source)
    : desk_(&desk), previous_(std::exchange(desk.key_source_, std::move(source))) {}

Desk::KeySource::~KeySource() {
    desk_->key_source_ = std::move(previous_);
}

bool Desk::popup_showing() const {
    if (system_data_ == 0) return false;
    const platform::Memory& memory = machine_.memory();
    const std::uint16_t block =
        memory.read16(FarPtr{system_data_, common::alarm_list::alarmListSegment.offset});
    return block != 0 && memory.read8(FarPtr{block, common::alarm_list::popupDepth.offset}) != 0;
}

void Desk::on_tick() {
    const bool showing = popup_showing();
    if (showing) return popup_up(false);
    if (popup_attributes_ || popup_phase_ != PopupPhase::None) popup_gone();
    // A copy: work may end an EveryTick.
    const auto works = tick_work_;
    for (EveryTick* work : works)
        if (work->overlays_ == overlays_) work->work_();
}

void Desk::on_second() {
    if (in_second_work_) return;
    const ScopedFlag working(in_second_work_);
    // The clock follows the host's even while the popup shows; the status line is drawn
    // afresh from it. The book's queue follows the new minute below, once no popup shows.
    if (clock_ && clock_->follow()) status_line_on(calls_, layout::kStatusLine);
    if (popup_showing() || !book_) return;
    book_->keep_in_step();
    // A copy: work may end an EverySecond of its own.
    const auto works = second_work_;
    for (const auto& [id, work] : works)
        work();
    refresh_live_view();
}

// The popup writes only characters, so while it shows its area takes the alarm colours; the
// desk's own come back when it has gone. Seen at each tick and at each key the popup reads (a
// popup that the timer's own work brought up shows with no tick's work in between).
void Desk::popup_up(bool waits_for_esc) {
    if (!popup_attributes_) {
        popup_attributes_ = video_->attributes(kPopupArea);
        video_->paint(kPopupArea, palette_.alarm);
    }
    if (waits_for_esc) return show_popup_keys(PopupPhase::Waiting);
    if (popup_phase_ != PopupPhase::None) return;
    const bool sounds = sound_on(calls_, SoundSwitch::All) && sound_on(calls_, SoundSwitch::Alarm);
    show_popup_keys(sounds ? PopupPhase::Sounding : PopupPhase::Waiting);
}

void Desk::popup_gone() {
    if (popup_attributes_) video_->set_attributes(kPopupArea, *popup_attributes_);
    popup_attributes_.reset();
    popup_phase_ = PopupPhase::None;
    if (place_) show_keys(*place_);
}

// While the popup shows only Esc does anything: the first ends its sound (the sound takes
// the key it stops on), the next closes it; other keys are taken by the popup and do nothing.
void Desk::show_popup_keys(PopupPhase phase) {
    static constexpr Place kSounding{"Esc Stop the sound, Esc again Close the alarm", "", {}};
    static constexpr Place kWaiting{"Esc Close the alarm (other keys are ignored)", "", {}};
    if (popup_phase_ == phase) return;
    popup_phase_ = phase;
    show_keys(phase == PopupPhase::Sounding ? kSounding : kWaiting);
}

int Desk::minute_now() const {
    const ClockTime t = calls_.clock_time();
    return t.hour * 60 + t.minute;
}

void Desk::refresh_live_view() {
    if (live_views_.empty() || overlays_ > 0) return;
    LiveView& view = *live_views_.back();
    const int minute = minute_now();
    if (view.version_ == book_->version() && view.minute_ == minute) return;
    view.version_ = book_->version();
    view.minute_ = minute;
    view.redraw_();
}

Desk::LiveView::LiveView(Desk& desk, std::function<void()> redraw)
    : desk_(&desk),
      redraw_(std::move(redraw)),
      version_(desk.book_ ? desk.book_->version() : 0),
      minute_(desk.minute_now()) {
    desk.live_views_.push_back(this);
}

Desk::LiveView::~LiveView() {
    std::erase(desk_->live_views_, this);
}

Desk::EveryTick::EveryTick(Desk& desk, std::function<void()> work)
    : desk_(&desk), work_(std::move(work)), overlays_(desk.overlays_) {
    desk.tick_work_.push_back(this);
}

Desk::EveryTick::~EveryTick() {
    std::erase(desk_->tick_work_, this);
}

Desk::EverySecond::EverySecond(Desk& desk, std::function<void()> work)
    : desk_(&desk), id_(desk.next_work_id_++) {
    desk.second_work_.emplace_back(id_, std::move(work));
}

Desk::EverySecond::~EverySecond() {
    std::erase_if(desk_->second_work_, [this](const auto& w) { return w.first == id_; });
}

}  // namespace tsrdesk::shell
