// The named keys a script can type.
#include "apps/script/key_names.h"

#include <array>
#include <stdexcept>
#include <string>

#include "platform/text_format.h"

namespace tsrdesk::script {

namespace {

using platform::KeyEvent;
using platform::ShiftKey;

struct NamedStroke {
    std::string_view name;
    std::uint16_t code;
};

constexpr std::array<NamedStroke, 29> kStrokes = {{
    {"Esc", 0x011B},        {"Enter", 0x1C0D},     {"Tab", 0x0F09},
    {"Shift-Tab", 0x0F00},  {"Backspace", 0x0E08}, {"Ctrl-Backspace", 0x0E7F},
    {"Ctrl-Enter", 0x1C0A}, {"Space", 0x3920},     {"Up", 0x4800},
    {"Down", 0x5000},       {"Left", 0x4B00},      {"Right", 0x4D00},
    {"Home", 0x4700},       {"End", 0x4F00},       {"PgUp", 0x4900},
    {"PgDn", 0x5100},       {"Del", 0x5300},       {"Ctrl-Left", 0x7300},
    {"Ctrl-Right", 0x7400}, {"Ctrl-Home", 0x7700}, {"Ctrl-End", 0x7500},
    {"Ctrl-PgUp", 0x8400},  {"Ctrl-PgDn", 0x7600}, {"F1", 0x3B00},
    {"F2", 0x3C00},         {"F3", 0x3D00},        {"F4", 0x3E00},
    {"F5", 0x3F00},         {"F6", 0x4000},
}};
constexpr std::array<NamedStroke, 4> kMoreStrokes = {
    {{"F7", 0x4100}, {"F8", 0x4200}, {"F9", 0x4300}, {"F10", 0x4400}}};

struct NamedToggle {
    std::string_view name;
    ShiftKey key;
};
constexpr std::array<NamedToggle, 4> kToggles = {{{"Ins", ShiftKey::Insert},
                                                  {"NumLock", ShiftKey::NumLock},
                                                  {"CapsLock", ShiftKey::CapsLock},
                                                  {"ScrollLock", ShiftKey::ScrollLock}}};

void add_named(std::string_view name, std::vector<KeyEvent>& out) {
    for (const auto& s : kStrokes)
        if (s.name == name) return out.push_back(KeyEvent::stroke(s.code));
    for (const auto& s : kMoreStrokes)
        if (s.name == name) return out.push_back(KeyEvent::stroke(s.code));
    for (const auto& t : kToggles) {
        if (t.name != name) continue;
        const auto events = platform::tap(t.key);
        out.insert(out.end(), events.begin(), events.end());
        return;
    }
    if (name == "LShift-Down") return out.push_back(KeyEvent::press(ShiftKey::LeftShift));
    if (name == "LShift-Up") return out.push_back(KeyEvent::release(ShiftKey::LeftShift));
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
