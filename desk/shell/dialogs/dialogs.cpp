// The dialogs in the dialog colours over saved pieces of the screen.
#include "desk/shell/dialogs/dialogs.h"

#include <algorithm>

#include "desk/shell/calls/bios_calls.h"
#include "desk/shell/calls/data_stack.h"
#include "desk/shell/calls/sysserv_calls.h"
#include "desk/shell/dialogs/key_hook.h"
#include "desk/shell/quit_desk.h"
#include "desk/shell/screen/palette.h"
#include "desk/shell/screen/pc_text.h"
#include "desk/shell/screen/places.h"
#include "desk/shell/screen/screen_layout.h"
#include "desk/shell/screen/video.h"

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

SavedArea::SavedArea(Dialogs& dialogs, ScreenRect rect) : dialogs_(&dialogs), rect_(rect) {
    const int cells = (rect.bottom() - rect.top() + 1) * (rect.right() - rect.left() + 1);
    buffer_ = dialogs.data_->reserve(static_cast<std::size_t>(cells) * 2);
    save_rect(*dialogs.caller_, rect, buffer_);
    ++dialogs.standing_;
}

void SavedArea::restore() {
    if (restored_) return;
    restored_ = true;
    restore_rect(*dialogs_->caller_, rect_, buffer_);
    --dialogs_->standing_;
}

// PromptInput draws the question three rows high, as wide as its prompt, two edges, the
// answer and the cursor after it; here centred, in the dialog colours.
Answer Dialogs::pose(std::optional<FarPtr> question, std::size_t prompt_size, bool quit_question) {
    const int width = static_cast<int>(prompt_size) + 4;
    const ScreenPos corner = centred(layout::kQuestionRow, width);
    const ScreenRect box{corner, {byte(corner.row + 2), byte(corner.column + width - 1)}};
    SavedArea saved(*this, box);
    video_->paint(box, palette_->dialog);
    video_->paint(corner.row + 1, corner.column + 1 + static_cast<int>(prompt_size), 2,
                  palette_->field);
    Answer answer;
    {
        const KeyHook::Answering answering(*keys_, quit_question);
        answer = ask_yes_no(*caller_, corner, question);
    }
    saved.restore();
    return answer;
}

Answer Dialogs::ask(std::string_view title, std::string_view prompt) {
    const auto mark = data_->mark();
    const FarPtr question = data_->put_strings({std::string(title), std::string(prompt)}, false);
    const Answer answer = pose(question, prompt.size(), false);
    if (keys_->take_quit_request()) confirm_quit();
    return answer;
}

void Dialogs::confirm_quit() {
    const auto mark = data_->mark();
    if (pose(std::nullopt, kBuiltInPrompt.size(), true) == Answer::Yes) throw QuitDesk{};
}

void Dialogs::refuse(const std::vector<std::string>& given) {
    const auto lines = wrapped(given, kWidestLine);
    const int width = widest(lines) + 4;
    const int height = static_cast<int>(lines.size()) + 2;
    if (width * height > kMessageWaitCells) {
        play(*caller_, Sound::Beep);
        inform("", lines);
        return;
    }
    const auto mark = data_->mark();
    const ScreenPos corner = centred(8, width);
    const ScreenRect box{corner, {byte(corner.row + height - 1), byte(corner.column + width - 1)}};
    SavedArea saved(*this, box);
    video_->paint(box, palette_->dialog);
    show_message_wait(*caller_, corner, data_->put_strings(without_empty_lines(lines)), true);
    saved.restore();
}

void Dialogs::inform(std::string_view title, const std::vector<std::string>& given) {
    const auto lines = wrapped(given, kWidestLine);
    const auto mark = data_->mark();
    const int width = widest(lines, title.size()) + 4;
    const int height = static_cast<int>(lines.size()) + 2;
    const ScreenPos corner = centred(std::max(1, 12 - height / 2), width);
    const ScreenRect box{corner, {byte(corner.row + height - 1), byte(corner.column + width - 1)}};
    const ScreenPos cursor_at = cursor(*caller_);
    SavedArea saved(*this, box);
    video_->paint(box, palette_->dialog);
    std::vector<std::string> list{std::string(title)};
    const auto body = without_empty_lines(lines);
    list.insert(list.end(), body.begin(), body.end());
    show_message(*caller_, corner, data_->put_strings(list));
    const std::uint8_t shape = set_cursor_shape(*caller_, 0);
    (void)read_key(*caller_);
    saved.restore();
    set_cursor_shape(*caller_, shape);
    set_cursor(*caller_, cursor_at);
}

void Dialogs::show_help(const Place& place) {
    std::vector<std::string> lines(place.help.begin(), place.help.end());
    lines.emplace_back();
    lines.emplace_back("Any key goes back.");
    inform(place.help_title, lines);
}

std::optional<MenuPosition> Dialogs::menu(ScreenPos corner, std::string_view title,
                                          const std::vector<std::string>& items,
                                          const std::vector<std::string>& second_column,
                                          MenuPosition start,
                                          const std::vector<std::string_view>& hints,
                                          std::uint8_t height_limit) {
    const auto mark = data_->mark();
    std::vector<std::string> list{std::string(title)};
    list.insert(list.end(), items.begin(), items.end());
    const FarPtr item_list = data_->put_strings(list);
    std::optional<FarPtr> second;
    int width = widest(list);
    if (!second_column.empty()) {
        // An empty string would end the second list early: a blank stands in for it.
        std::vector<std::string> column = second_column;
        for (auto& text : column)
            if (text.empty()) text = " ";
        second = data_->put_strings(column);
        width += widest(column) + 1;
    }
    // The height limit counts the frame's two rows.
    const int rows = height_limit >= 3
                         ? std::min<int>(height_limit - 2, static_cast<int>(items.size()))
                         : static_cast<int>(items.size());
    const ScreenRect inside{{byte(corner.row + 1), byte(corner.column + 1)},
                            {byte(corner.row + rows), byte(corner.column + width + 2)}};
    const MenuBar bar{inside, palette_->desk, palette_->selected, [&](int index) {
                          if (index >= 0 && index < static_cast<int>(hints.size()))
                              places_->show_hint(hints[static_cast<std::size_t>(index)]);
                      }};
    std::optional<MenuPosition> chosen;
    {
        const BarOn on(*keys_, bar);
        chosen = menu_select(*caller_, corner, item_list, second, start, height_limit);
    }
    if (!chosen) return chosen;
    // An item chosen by its letter is chosen without the bar moving there: the inactive menu
    // must show the bar on that item, and the hint row tell of it, not of the one the bar left.
    paint_menu_bar(*video_, bar, inside.top() + chosen->current - chosen->top);
    if (chosen->current < hints.size()) places_->show_hint(hints[chosen->current]);
    return chosen;
}

}  // namespace tsrdesk::shell
