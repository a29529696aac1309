// The dialogs every screen of the desk builds on: questions, message boxes and menus of
// uiserv, each in the dialog colours over a saved piece of the screen.
#include <algorithm>

#include "desk/shell/desk.h"
#include "desk/shell/calls/desk_segment.h"
#include "desk/shell/screen/pc_text.h"
#include "desk/shell/calls/sysserv_calls.h"

namespace tsrdesk::shell {

namespace {

constexpr std::string_view kBuiltInPrompt = "Are you sure (Y/N)? ";
// uiserv's function 14h saves at most this many cells under its box.
constexpr int kMessageWaitCells = 320;
// Message lines are broken to fit a box of the screen's width.
constexpr std::size_t kWidestLine = 72;

// A text list ends at its first empty string: a blank line is written as one blank.
std::vector<std::string> without_empty_lines(std::vector<std::string> lines) {
    for (auto& line : lines)
        if (line.empty()) line = " ";
    return lines;
}

int widest(const std::vector<std::string>& lines, std::size_t at_least = 0) {
    std::size_t w = at_least;
    for (const auto& line : lines)
        w = std::max(w, line.size());
    return static_cast<int>(w);
}

std::uint8_t byte(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// A menu shows its bar for as long as this lives.
class BarOn {
  public:
    BarOn(KeyHook& hook, MenuBar bar) : hook_(&hook) { hook.set_menu_bar(std::move(bar)); }
    ~BarOn() { hook_->set_menu_bar(std::nullopt); }
    BarOn(const BarOn&) = delete;
    BarOn& operator=(const BarOn&) = delete;

  private:
    KeyHook* hook_;
};

// The corner of a box `width` columns wide, centred on the screen, at `row`.
ScreenPos centred(int row, int width) {
    return {byte(row), byte(std::max(0, (Video::kColumns - width) / 2))};
}

}  // namespace

Desk::SavedArea::SavedArea(Desk& desk, ScreenRect rect) : desk_(&desk), rect_(rect) {
    const int cells = (rect.bottom() - rect.top() + 1) * (rect.right() - rect.left() + 1);
    buffer_ = desk.data_.reserve(static_cast<std::size_t>(cells) * 2);
    save_rect(desk.calls_, rect, buffer_);
    ++desk.overlays_;
}

void Desk::SavedArea::restore() {
    if (restored_) return;
    restored_ = true;
    restore_rect(desk_->calls_, rect_, buffer_);
    --desk_->overlays_;
}

// PromptInput draws the question three rows high, as wide as its prompt, two edges, the
// answer and the cursor after it; here centred, in the dialog colours.
Answer Desk::pose(std::optional<FarPtr> question, std::size_t prompt_size, bool quit_question) {
    const int width = static_cast<int>(prompt_size) + 4;
    const ScreenPos corner = centred(layout::kQuestionRow, width);
    const ScreenRect box{corner, {byte(corner.row + 2), byte(corner.column + width - 1)}};
    SavedArea saved(*this, box);
    video_->paint(box, palette_.dialog);
    video_->paint(corner.row + 1, corner.column + 1 + static_cast<int>(prompt_size), 2,
                  palette_.field);
    Answer answer;
    {
        const KeyHook::Answering answering(*key_hook_, quit_question);
        answer = ask_yes_no(calls_, corner, question);
    }
    saved.restore();
    return answer;
}

Answer Desk::ask(std::string_view title, std::string_view prompt) {
    const auto mark = data_.mark();
    const FarPtr question = data_.put_strings({std::string(title), std::string(prompt)}, false);
    const Answer answer = pose(question, prompt.size(), false);
    if (key_hook_->take_quit_request()) confirm_quit();
    return answer;
}

void Desk::confirm_quit() {
    const auto mark = data_.mark();
    if (pose(std::nullopt, kBuiltInPrompt.size(), true) == Answer::Yes) throw QuitDesk{};
}

void Desk::refuse(const std::vector<std::string>& given) {
    const auto lines = wrapped(given, kWidestLine);
    const int width = widest(lines) + 4;
    const int height = static_cast<int>(lines.size()) + 2;
    if (width * height > kMessageWaitCells) {
        play(calls_, Sound::Beep);
        inform("", lines);
        return;
    }
    const auto mark = data_.mark();
    const ScreenPos corner = centred(8, width);
    const ScreenRect box{corner, {byte(corner.row + height - 1), byte(corner.column + width - 1)}};
    SavedArea saved(*this, box);
    video_->paint(box, palette_.dialog);
    show_message_wait(calls_, corner, data_.put_strings(without_empty_lines(lines)), true);
    saved.restore();
}

void Desk::inform(std::string_view title, const std::vector<std::string>& given) {
    const auto lines = wrapped(given, kWidestLine);
    const auto mark = data_.mark();
    const int width = widest(lines, title.size()) + 4;
    const int height = static_cast<int>(lines.size()) + 2;
    const ScreenPos corner = centred(std::max(1, 12 - height / 2), width);
    const ScreenRect box{corner, {byte(corner.row + height - 1), byte(corner.column + width - 1)}};
    const ScreenPos cursor = calls_.cursor();
    SavedArea saved(*this, box);
    video_->paint(box, palette_.dialog);
    std::vector<std::string> list{std::string(title)};
    const auto body = without_empty_lines(lines);
    list.insert(list.end(), body.begin(), body.end());
    show_message(calls_, corner, data_.put_strings(list));
    const std::uint8_t shape = set_cursor_shape(calls_, 0);
    (void)calls_.read_key();
    saved.restore();
    set_cursor_shape(calls_, shape);
    calls_.set_cursor(cursor);
}

void Desk::show_help() {
    if (!place_) return;
    std::vector<std::string> lines(place_->help.begin(), place_->help.end());
    lines.emplace_back();
    lines.emplace_back("Any key goes back.");
    inform(place_->help_title, lines);
}

std::optional<MenuPosition> Desk::menu(ScreenPos corner, std::string_view title,
                                       const std::vector<std::string>& items,
                                       const std::vector<std::string>& second_column,
                                       MenuPosition start,
                                       const std::vector<std::string_view>& hints,
                                       std::uint8_t height_limit) {
    const auto mark = data_.mark();
    std::vector<std::string> list{std::string(title)};
    list.insert(list.end(), items.begin(), items.end());
    const FarPtr item_list = data_.put_strings(list);
    std::optional<FarPtr> second;
    int width = widest(list);
    if (!second_column.empty()) {
        // An empty string would end the second list early: a blank stands in for it.
        std::vector<std::string> column = second_column;
        for (auto& text : column)
            if (text.empty()) text = " ";
        second = data_.put_strings(column);
        width += widest(column) + 1;
    }
    // The height limit counts the frame's two rows.
    const int rows = height_limit >= 3
                         ? std::min<int>(height_limit - 2, static_cast<int>(items.size()))
                         : static_cast<int>(items.size());
    const ScreenRect inside{{byte(corner.row + 1), byte(corner.column + 1)},
                            {byte(corner.row + rows), byte(corner.column + width + 2)}};
    const BarOn bar(*key_hook_,
                    MenuBar{inside, palette_.desk, palette_.selected, [&](int index) {
                                if (index >= 0 && index < static_cast<int>(hints.size()))
                                    show_hint(hints[static_cast<std::size_t>(index)]);
                            }});
    const auto chosen = menu_select(calls_, corner, item_list, second, start, height_limit);
    // An item chosen by its letter is chosen without the bar moving there: the hint row must
    // tell of that item, not of the one the bar left.
    if (chosen && chosen->current < hints.size()) show_hint(hints[chosen->current]);
    return chosen;
}

}  // namespace tsrdesk::shell
