// The shell: the desk a person uses, a DOS application loaded after sysserv, uiserv and
// alarmpop. It reaches them through their interrupts only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "desk/shell/shell_options.h"
#include "platform/machine.h"
#include "platform/program.h"

namespace tsrdesk::shell {

class Desk;

class Shell : public platform::Program {
  public:
    explicit Shell(ShellOptions options) : options_(std::move(options)) {}

    [[nodiscard]] std::string name() const override { return "TSRDESK"; }
    [[nodiscard]] std::vector<std::uint8_t> image() const override;
    // Runs the desk until the person quits, then terminates through DOS with the exit code.
    void start(platform::Machine& machine, platform::Registers& regs) override;

    // Called each time the main menu waits for a key; it may end the desk by throwing
    // QuitDesk (quit_desk.h).
    void on_main_menu_wait(std::function<void(Desk&)> callback) {
        on_main_menu_wait_ = std::move(callback);
    }

  private:
    ShellOptions options_;
    std::function<void(Desk&)> on_main_menu_wait_;
};

// Loads the shell on `machine`, whose sysserv, uiserv and alarmpop are resident, and runs it
// until the person quits. Returns its exit code: 0 when the person quit, 1 when the services
// it needs are missing. Machine faults (a key awaited in a headless run with none queued)
// propagate as MachineFault, with the machine's vectors given back.
int run_shell(platform::Machine& machine, const ShellOptions& options);

}  // namespace tsrdesk::shell
