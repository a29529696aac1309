// Key strings of scripts: characters typed as text, named keys from the platform's key table.
#include "apps/script/key_names.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "platform/pc_keys.h"
#include "platform/text_format.h"

namespace tsrdesk::script {

namespace {

using platform::KeyEvent;
using platform::ShiftKey;

// The named keys a script can type (README lists them); their words come from the platform's
// key table.
constexpr std::array<std::string_view, 33> kStrokeNames = {
    "Esc",        "Enter",     "Tab",      "Shift-Tab", "Backspace", "Ctrl-Backspace",
    "Ctrl-Enter", "Space",     "Up",       "Down",      "Left",      "Right",
    "Home",       "End",       "PgUp",     "PgDn",      "Del",       "Ctrl-Left",
    "Ctrl-Right", "Ctrl-Home", "Ctrl-End", "Ctrl-PgUp", "Ctrl-PgDn", "F1",
    "F2",         "F3",        "F4",       "F5",        "F6",        "F7",
    "F8",         "F9",        "F10"};
static_assert(std::ranges::all_of(kStrokeNames,
                                  [](std::string_view n) { return platform::key_word(n) != 0; }));
// Keys the BIOS toggles itself: a press and a release.
constexpr std::array<std::string_view, 4> kToggleNames = {"Ins", "NumLock", "CapsLock",
                                                          "ScrollLock"};

void add_named(std::string_view name, std::vector<KeyEvent>& out) {
    if (std::ranges::find(kStrokeNames, name) != kStrokeNames.end())
        return out.push_back(KeyEvent::stroke(platform::key_word(name)));
    if (std::ranges::find(kToggleNames, name) != kToggleNames.end()) {
        const auto events = platform::tap(*platform::shift_key_named(name));
        out.insert(out.end(), events.begin(), events.end());
        return;
    }
    if (name == "LShift-Down") return out.push_back(KeyEvent::press(ShiftKey::LeftShift));
    if (name == "LShift-Up") return out.push_back(KeyEvent::release(ShiftKey::LeftShift));
    // Ctrl-letters type their control character as a text would: Ctrl-H, I, J and M are
    // Backspace, Tab, Enter and Enter.
    if (name.size() == 6 && name.substr(0, 5) == "Ctrl-" && name[5] >= 'A' && name[5] <= 'Z') {
        const auto letter =
            platform::strokes_for_text(std::string(1, static_cast<char>(name[5] - 'A' + 1)));
        return out.push_back(letter.front());
    }
    throw std::invalid_argument(
        "unknown key <" + platform::with_nuls_shown(name) +
        ">; named keys are Esc Enter Tab Backspace Up Down Left Right Home End "
        "PgUp PgDn Ins Del F1-F10 Ctrl-A..Ctrl-Z Ctrl-Left Ctrl-Right Ctrl-Home "
        "Ctrl-End NumLock CapsLock ScrollLock LShift-Down LShift-Up and more (see README)");
}

}  // namespace

std::vector<KeyEvent> parse_keys(std::string_view text) {
    std::vector<KeyEvent> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            const std::size_t next = text.find('<', i);
            const auto plain = platform::strokes_for_text(
                text.substr(i, next == std::string_view::npos ? text.size() - i : next - i));
            out.insert(out.end(), plain.begin(), plain.end());
            i = next == std::string_view::npos ? text.size() : next;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '<') {
            const auto lt = platform::strokes_for_text("<");
            out.push_back(lt.front());
            i += 2;
            continue;
        }
        const std::size_t close = text.find('>', i);
        if (close == std::string_view::npos)
            throw std::invalid_argument("key string has a \"<\" without its \">\": " +
                                        platform::with_nuls_shown(text.substr(i)) +
                                        " (write \"<<\" for a plain \"<\")");
        add_named(text.substr(i + 1, close - i - 1), out);
        i = close + 1;
    }
    return out;
}

}  // namespace tsrdesk::script
