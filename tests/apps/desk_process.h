// The whole `tsrdesk` in a process of its own on an 80x25 pseudo-terminal of the test's, read
// back through a headless terminal: the test types keys as a person does, signals it, and
// reads the screen it shows.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/cli.h"
#include "support/file_bytes.h"
#include "terminal/pty_child.h"
#include "terminal/virtual_terminal.h"

namespace tsrdesk::app::testing {

using namespace std::chrono_literals;

inline constexpr std::string_view kF10 = "\x1b[21~";
inline constexpr std::string_view kEsc = "\x1b";

inline std::string file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

using support::write_file;

class DeskProcess {
  public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // `tsrdesk ARGS...` with the variables of `env` set (TZ among them takes effect).
    explicit DeskProcess(std::vector<std::string> args, Environment env = {})
        : child_(80, 25, [args = std::move(args), env = std::move(env)] {
              setenv("TERM", "xterm-256color", 1);
              unsetenv("COLORTERM");
              unsetenv("PULSE_SERVER");
              for (const auto& [name, value] : env)
                  setenv(name.c_str(), value.c_str(), 1);
              tzset();
              return run_command_line(args, std::cout, std::cerr);
          }) {}

    [[nodiscard]] bool started() const { return child_.started(); }

    // Reads the terminal until its screen shows `text`, for up to `limit`.
    bool wait_for(std::string_view text, std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            feed();
            if (screen().find(text) != std::string::npos) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            child_.read_some(20);
        }
    }
    // Reads the terminal until it no longer shows `text`, for up to `limit`.
    bool wait_gone(std::string_view text, std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            feed();
            if (screen().find(text) == std::string::npos) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            child_.read_some(20);
        }
    }
    [[nodiscard]] std::string screen() const {
        std::string rows;
        for (int r = 0; r < 25; ++r)
            rows += row(r) + "\n";
        return rows;
    }
    [[nodiscard]] std::string row(int r) const { return term_.text(r, 0, 80); }
    void type(std::string_view keys) { child_.type(keys); }
    void signal(int sig) { child_.signal(sig); }
    void kill() { child_.signal(SIGKILL); }
    std::optional<int> wait_exit(std::chrono::milliseconds limit = 20s) {
        return child_.wait_exit(limit);
    }
    std::optional<int> quit() {
        type(kF10);
        if (!wait_for("Are you sure")) return std::nullopt;
        type("y");
        return wait_exit();
    }

  private:
    void feed() {
        const std::string& out = child_.output();
        term_.feed(std::string_view(out).substr(fed_));
        fed_ = out.size();
    }

    terminal::testing::PtyChild child_;
    terminal::testing::VirtualTerminal term_{25, 80};
    std::size_t fed_ = 0;
};

}  // namespace tsrdesk::app::testing
