// A machine with the three resident programs and the desk, driven by steps of scripted keys:
// each step's keys are typed at its own moment of virtual time, and the screen is taken just
// before the next step begins, when the desk has long been waiting for a key.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "desk/shell/shell.h"
#include "platform/cp437.h"
#include "support/resident_machine.h"
#include "support/screen_region.h"

namespace tsrdesk::shell::testing {

using namespace std::chrono_literals;
using platform::KeyEvent;
using platform::Machine;
using platform::PitClocks;

// Keys as text: characters stand for themselves, "<Name>" for a named key.
inline std::vector<KeyEvent> parse_keys(std::string_view text) {
    static const std::map<std::string, std::uint16_t, std::less<>> named = {
        {"Esc", 0x011B},       {"Enter", 0x1C0D},    {"Tab", 0x0F09},   {"ShiftTab", 0x0F00},
        {"Backspace", 0x0E08}, {"Up", 0x4800},       {"Down", 0x5000},  {"Left", 0x4B00},
        {"Right", 0x4D00},     {"Home", 0x4700},     {"End", 0x4F00},   {"PgUp", 0x4900},
        {"PgDn", 0x5100},      {"Del", 0x5300},      {"F1", 0x3B00},    {"F2", 0x3C00},
        {"F10", 0x4400},       {"CtrlL", 0x260C},    {"Space", 0x3920}, {"C-c", 0x2E03},
        {"CtrlPgUp", 0x8400},  {"CtrlPgDn", 0x7600},
    };
    std::vector<KeyEvent> out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            const std::size_t end = text.find('>', i);
            const auto name = text.substr(i + 1, end - i - 1);
            if (name == "Ins") {
                // As the keyboard gives it: the BIOS flips the Insert state and buffers 5200h.
                const auto tap = platform::tap(platform::ShiftKey::Insert);
                out.insert(out.end(), tap.begin(), tap.end());
                i = end + 1;
                continue;
            }
            const auto found = named.find(name);
            if (found == named.end())
                throw std::invalid_argument("unknown key " + std::string(name));
            out.push_back(KeyEvent::stroke(found->second));
            i = end + 1;
            continue;
        }
        const auto strokes = platform::strokes_for_text(text.substr(i, 1));
        out.insert(out.end(), strokes.begin(), strokes.end());
        ++i;
    }
    return out;
}

// The desk's colours in pictures of attributes.
inline const support::Legend kColours = {
    {'.', 0x07},  // the status line
    {'T', 0x0F},  // the name on row 0
    {'d', 0x1F},  // the desk: menus, panels; an input field
    {'h', 0x17},  // hints, times gone by
    {'y', 0x1E},  // headings
    {'r', 0x70},  // the current line, dialogs, the keys row
    {'k', 0x74},  // key names in the keys row
    {'a', 0x4F},  // the alarm popup
};

// The main screen of a desk with an empty book, at its start.
inline const support::Picture kMainScreen = {
    " tsrdesk                                   Mon 03 Jun 91 09:00              INS",
    "",
    " ╔════ Desk ════╗ ┌─ Today ────────────────────────────────────────────────────┐",
    " ║ Appointments ║ │ No appointments yet.                                       │",
    " ║ View month   ║ │ Press A, then Ins, to add one.                             │",
    " ║ Note         ║ │                                                            │",
    " ║ Messages     ║ │                                                            │",
    " ║ Sounds       ║ │                                                            │",
    " ║ Cursor       ║ │                                                            │",
    " ║ Ports        ║ │                                                            │",
    " ║ Flags        ║ │                                                            │",
    " ║ Language     ║ │                                                            │",
    " ║ Info         ║ │                                                            │",
    " ║ Transfer     ║ │                                                            │",
    " ║ Quit         ║ │                                                            │",
    " ╚══════════════╝ │                                                            │",
    "                  │                                                            │",
    "                  │                                                            │",
    "                  │                                                            │",
    "                  │                                                            │",
    "                  │                                                            │",
    "                  │                                                            │",
    "                  └─ Tab: the month ───────────────────────────────────────────┘",
    " The appointment book: Ins adds one, and its alarm rings at the minute.",
    " Enter Open  Letter Jump  Tab Month  F1 Help  F10 Quit           ^N Num ^K Caps",
};

// Whether the alarm popup stands at the top left, rows 2 to 4, in the alarm's colours: its
// title ("91/06/03 09:01 Desk 01") and an appointment's text no wider than the title.
inline ::testing::AssertionResult shows_popup(const platform::Screen& screen,
                                              const std::string& title, const std::string& text) {
    const std::size_t width = support::cells_in(title);
    if (support::cells_in(text) > width)
        return ::testing::AssertionFailure() << "the text is wider than the title";
    std::string bottom = "╚";
    for (std::size_t i = 0; i < width + 2; ++i)
        bottom += "═";
    bottom += "╝";
    return support::shows(
        screen, {2, 0, 3, static_cast<int>(width) + 4},
        {"╔ " + title + " ╗",
         "║ " + text + std::string(width - support::cells_in(text), ' ') + " ║", bottom},
        {"a", "a", "a"}, kColours);
}

// Whether a screen's text holds `text`.
inline bool has(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

class DeskMachine : public support::ResidentMachine {
  public:
    explicit DeskMachine(platform::MachineProfile profile = platform::MachineProfile::at())
        : ResidentMachine(support::Residents::All, std::move(profile)) {
        dir = std::filesystem::temp_directory_path() /
              ("tsrdesk-shell-" + std::to_string(::getpid()) + "-" +
               std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir);
        options.book_file = dir / "appointments";
        options.note_file = dir / "note";
        options.lock_key_legend = "^N Num ^K Caps";
        options.label = "Desk";
    }
    ~DeskMachine() { std::filesystem::remove_all(dir); }

    // Queues a step: its keys start `after` the previous step's, and the screen is taken just
    // before the next one. Returns the step's index.
    std::size_t step(std::string_view keys, std::chrono::milliseconds after = 2000ms) {
        next_ += platform::to_pit_clocks(after);
        const auto events = parse_keys(keys);
        machine.keyboard().type_at(next_, events);
        const std::size_t index = shots_.size();
        shots_.emplace_back();
        if (index > 0) capture_before(next_, index - 1);
        return index;
    }
    // Delays every step queued after it by `by`: a test of timing moves its keys' arrival.
    void delay_steps(PitClocks by) { next_ += by; }
    // Runs `check` when the screen of step `index` is taken, while the desk waits.
    void then(std::size_t index, std::function<void()> check) {
        checks_[index].push_back(std::move(check));
    }
    // Runs the desk with the steps queued; the last step should end it.
    int run() {
        if (!shots_.empty())
            capture_before(next_ + platform::to_pit_clocks(60s), shots_.size() - 1);
        return run_shell(machine, options);
    }

    // The screen as it stood after step `index`, and as text ("" when the desk had ended).
    [[nodiscard]] const platform::Screen& shot(std::size_t index) const {
        if (!shots_.at(index)) throw std::logic_error("no screen was taken after that step");
        return *shots_.at(index);
    }
    [[nodiscard]] std::string screen(std::size_t index) const {
        return shots_.at(index) ? shots_[index]->text() : std::string();
    }
    // `count` cells of a row from `column`, as UTF-8.
    [[nodiscard]] std::string cells(std::size_t index, int r, int column, int count) const {
        const std::string bytes = shot(index).row_bytes(r).substr(static_cast<std::size_t>(column),
                                                                  static_cast<std::size_t>(count));
        return platform::cp437_to_utf8(bytes);
    }
    [[nodiscard]] std::string file(const std::filesystem::path& path) const {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    ShellOptions options;
    std::filesystem::path dir;

  private:
    void capture_before(PitClocks at, std::size_t index) {
        machine.schedule(at - platform::to_pit_clocks(100ms), [this, index] {
            shots_[index] = machine.screen();
            for (const auto& check : checks_[index])
                check();
        });
    }

    // Steps count from the end of the boot, the programs' loading included in the first.
    PitClocks next_ = booted;
    std::vector<std::optional<platform::Screen>> shots_;
    std::map<std::size_t, std::vector<std::function<void()>>> checks_;
};

}  // namespace tsrdesk::shell::testing
