// The options of `tsrdesk dos` and the run of its programs, headless or live.
#include "apps/dos_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>

#include "alarmpop/alarmpop.h"
#include "apps/boot_screen.h"
#include "apps/command_options.h"
#include "apps/command_usage.h"
#include "apps/desk_options.h"
#include "apps/dos_streams.h"
#include "apps/script/key_names.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/text_format.h"
#include "sysserv/sysserv.h"
#include "terminal/live_terminal.h"
#include "uiserv/uiserv.h"

namespace tsrdesk::app {

namespace {

using platform::Machine;

struct Invocation {
    std::string program;
    std::vector<std::string> arguments;
};

struct DosRunOptions {
    std::filesystem::path drive = ".";
    bool xt = false;
    bool services = true;
    std::vector<platform::KeyEvent> keys;
    std::optional<platform::PitClocks> limit;
    std::vector<std::pair<std::string, std::string>> environment;
    DeskOptions clock;
    bool screen = false;
    bool trace = false;
    std::vector<Invocation> programs;
};

// --limit has passed: an exit past everything the machine is doing.
struct LimitReached : platform::NonLocalExit {};
// The person ended the live run with the quit key.
struct QuitKey : platform::NonLocalExit {};

// --env may come more than once, which parse_options does not take: its values are taken
// out of the options part first.
std::vector<std::string> take_environment(const std::vector<std::string>& args,
                                          std::vector<std::string>& values) {
    std::vector<std::string> rest;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i > 0 && options && (a == "--" || a.rfind("--", 0) != 0)) options = false;
        if (options && a == "--env") {
            if (i + 1 == args.size()) throw CommandRefusal{"--env needs NAME=VALUE", true};
            values.push_back(args[++i]);
            continue;
        }
        if (options && a.rfind("--env=", 0) == 0) {
            values.push_back(a.substr(6));
            continue;
        }
        rest.push_back(a);
    }
    return rest;
}

std::optional<platform::PitClocks> parse_limit(const std::string& text) {
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(seconds) ||
        seconds <= 0 || seconds > 1e9)
        return std::nullopt;
    return platform::to_pit_clocks(std::chrono::duration<double>(seconds));
}

// Throws CommandRefusal for what the person must type differently.
DosRunOptions parse_dos_options(const std::vector<std::string>& args) {
    std::vector<std::string> env_values;
    const std::vector<std::string> rest = take_environment(args, env_values);
    const CommandLine line =
        parse_options(rest, OptionSpec{{"drive", "keys", "limit", "date", "time"},
                                       {"xt", "no-services", "screen", "trace"},
                                       {},
                                       true});
    DosRunOptions o;
    const auto value = [&](const char* name) -> std::optional<std::string> {
        const auto found = line.options.find(name);
        if (found == line.options.end()) return std::nullopt;
        if (found->second.empty())
            throw CommandRefusal{std::string("--") + name + " needs a value", true};
        return found->second;
    };
    if (const auto drive = value("drive")) o.drive = *drive;
    o.xt = line.has("xt");
    o.services = !line.has("no-services");
    o.screen = line.has("screen");
    o.trace = line.has("trace");
    if (const auto keys = value("keys")) {
        try {
            o.keys = script::parse_keys(*keys);
        } catch (const std::invalid_argument& e) {
            throw CommandRefusal{std::string("--keys: ") + e.what(), false};
        }
    }
    if (const auto limit = value("limit")) {
        o.limit = parse_limit(*limit);
        if (!o.limit)
            throw CommandRefusal{
                "--limit takes the seconds of machine time the run may last "
                "(a number above 0, such as 5 or 0.5), not \"" +
                    *limit + "\"",
                false};
    }
    for (const std::string& v : env_values) {
        const std::size_t equals = v.find('=');
        if (equals == std::string::npos || equals == 0)
            throw CommandRefusal{"--env takes NAME=VALUE, not \"" + v + "\"", false};
        o.environment.emplace_back(v.substr(0, equals), v.substr(equals + 1));
    }
    o.clock.date = value("date");
    o.clock.time = value("time");
    for (const std::string& word : line.words) {
        if (word == ";") {
            if (o.programs.empty() || o.programs.back().program.empty())
                throw CommandRefusal{"a program must come before each ';'", true};
            o.programs.emplace_back();
            continue;
        }
        if (o.programs.empty()) o.programs.emplace_back();
        Invocation& now = o.programs.back();
        if (now.program.empty())
            now.program = word;
        else
            now.arguments.push_back(word);
    }
    if (o.programs.size() > 1 && o.programs.back().program.empty())
        throw CommandRefusal{"a program must follow each ';'", true};
    if (o.programs.empty()) throw CommandRefusal{"dos needs a program to run (PROG)", true};
    return o;
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

std::unique_ptr<Machine> boot(const DosRunOptions& o, bool live) {
    platform::MachineProfile profile =
        o.xt ? platform::MachineProfile::xt() : platform::MachineProfile::at();
    profile.clock_start = desk_clock_start(o.clock);
    // A person's keys and pastes reach the PC as soon as its buffer takes them.
    if (live) profile.typing_interval = platform::to_pit_clocks(std::chrono::milliseconds(2));
    auto machine = std::make_unique<Machine>(std::move(profile));
    for (const auto& [name, value] : o.environment)
        machine->dos().set_environment(name, value);
    machine->dos().mount_drive(o.drive);
    if (o.services) {
        machine->load(std::make_unique<sysserv::SysServ>());
        machine->load(std::make_unique<uiserv::UiServ>());
        machine->load(std::make_unique<alarmpop::AlarmPop>());
    }
    return machine;
}

// Runs the programs one after another; the last one's return code. `running` names the one
// that runs, for what is said when the run is stopped.
int run_programs(Machine& m, const DosRunOptions& o, std::string& running) {
    // The typist starts one key's time after the program does, as a person would, so that a
    // program may ready itself (a client that keeps the buffer full while it waits for a popup).
    if (!o.keys.empty()) m.keyboard().type_at(m.now() + m.profile().typing_interval, o.keys);
    if (o.limit) m.schedule(m.now() + *o.limit, [] { throw LimitReached{}; });
    int status = 0;
    for (const Invocation& p : o.programs) {
        running = p.program;
        status = m.dos().exec_file(p.program, joined(p.arguments)).exit_code;
    }
    return status;
}

// What a program wrote that the host could not take (a full disk, a closed output): the run
// failed, whatever the program returned.
void report_lost_output(const ProcessStreams& streams, std::ostream& err, int& status) {
    if (streams.failure() == 0) return;
    err << "tsrdesk dos: cannot write to the standard "
        << (streams.failed_stream() == platform::HostStreams::Stream::Output ? "output" : "error")
        << ": " << std::strerror(streams.failure()) << "; what the program wrote is incomplete\n";
    if (status == 0) status = 1;
}

// The live run: the screen on the terminal, keys from it, F10 to end it.
int run_live(Machine& m, const DosRunOptions& o, std::ostream& out, std::ostream& err,
             std::string& running) {
    int terminal_fd = STDIN_FILENO;
    if (::isatty(STDIN_FILENO) != 1) {
        terminal_fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
        if (terminal_fd < 0)
            throw std::runtime_error("no terminal to run on: /dev/tty cannot be opened");
    }
    struct CloseTerminal {
        int fd;
        ~CloseTerminal() {
            if (fd != STDIN_FILENO) ::close(fd);
        }
    } close_terminal{terminal_fd};
    ProcessStreams streams(true);
    m.dos().join_host_streams(&streams);
    terminal::LiveTerminal* live = nullptr;
    bool asking = false;
    terminal::LiveOptions options;
    options.title = "tsrdesk dos " + o.programs.front().program;
    options.terminal_fd = terminal_fd;
    options.on_key = [&](const terminal::KeyInput& key) {
        const bool stroke =
            key.events.size() == 1 && key.events[0].kind == platform::KeyEvent::Kind::Stroke;
        const std::uint16_t code = stroke ? key.events[0].code : 0;
        constexpr std::uint16_t kF10 = 0x4400;
        if (!asking) {
            if (code != kF10) return false;
            asking = true;
            if (live) live->notify("F10: y or Enter ends the run; F10 again gives the program F10");
            return true;
        }
        asking = false;
        const std::uint8_t c = static_cast<std::uint8_t>(code);
        if (code != kF10 && (c == 'y' || c == 'Y' || c == '\r')) throw QuitKey{};
        return false;
    };
    // Back on the plain terminal, what the programs left on the screen stays to be read
    // (unless --screen prints it whole), however the run ended.
    const auto leave_screen = [&] {
        m.dos().join_host_streams(nullptr);
        if (o.screen) return;
        const platform::Screen screen = m.screen();
        int last = -1;
        for (int row = 0; row < screen.rows(); ++row)
            if (!screen.row_text(row).empty()) last = row;
        for (int row = 0; row <= last; ++row)
            out << screen.row_text(row) << '\n';
    };
    int status = 0;
    try {
        terminal::LiveTerminal terminal(m, options);
        live = &terminal;
        try {
            status = run_programs(m, o, running);
        } catch (const terminal::SessionEnded& ended) {
            status = ended.exit_status();
        }
    } catch (...) {
        leave_screen();
        streams.flush();
        throw;
    }
    leave_screen();
    streams.flush();
    report_lost_output(streams, err, status);
    return status;
}

// After a fault: whether the program wrote over the vectors the BIOS and DOS set at boot
// (08h-2Fh, none of them 0000:0000 until then), which is why control went astray.
std::string vector_table_hint(const Machine& m) {
    int zeroed = 0;
    for (int v = 0x08; v < 0x30; ++v)
        if (m.vector(static_cast<std::uint8_t>(v)) == platform::FarPtr{0, 0}) ++zeroed;
    if (zeroed == 0) return {};
    return " (" + std::to_string(zeroed) +
           " of the vectors 08h-2Fh that the BIOS and DOS set now hold 0000:0000: the program "
           "has overwritten the interrupt vector table)";
}

int usage(std::ostream& err, const CommandRefusal& r) {
    err << "tsrdesk dos: " << r.message << '\n';
    if (r.show_usage) err << command_help(*find_command_usage("dos"));
    return 2;
}

}  // namespace

int run_dos_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    DosRunOptions options;
    try {
        options = parse_dos_options(args);
    } catch (const CommandRefusal& r) {
        return usage(err, r);
    }
    const bool live = ::isatty(STDOUT_FILENO) == 1;
    std::unique_ptr<Machine> machine;
    try {
        machine = boot(options, live);
    } catch (const std::invalid_argument& e) {
        err << "tsrdesk dos: " << e.what() << '\n';
        return 2;
    }
    if (options.trace)
        machine->dos().set_trace([&err](const std::string& s) { err << "dos: " << s << '\n'; });
    std::string running = options.programs.front().program;
    int status = 0;
    try {
        if (live) {
            status = run_live(*machine, options, out, err, running);
        } else {
            ProcessStreams streams(false);
            machine->dos().join_host_streams(&streams);
            try {
                status = run_programs(*machine, options, running);
            } catch (...) {
                streams.flush();
                machine->dos().join_host_streams(nullptr);
                report_lost_output(streams, err, status);
                throw;
            }
            streams.flush();
            machine->dos().join_host_streams(nullptr);
            report_lost_output(streams, err, status);
        }
    } catch (const platform::DosLoadError& e) {
        err << "tsrdesk dos: " << e.what() << '\n';
        return e.code() == platform::DosError::FileNotFound ||
                       e.code() == platform::DosError::PathNotFound
                   ? kDosNotFound
                   : kDosCannotLoad;
    } catch (const LimitReached&) {
        err << "tsrdesk dos: " << running
            << " ran for the " + platform::describe_time(*options.limit) +
                   " of machine time --limit allows without "
                   "ending, and was stopped\n";
        status = kDosLimitReached;
    } catch (const QuitKey&) {
        return kDosQuit;
    } catch (const platform::MachineFault& e) {
        err << "tsrdesk dos: the machine stopped: " << e.what() << vector_table_hint(*machine)
            << '\n';
        status = kDosMachineStopped;
    }
    if (options.screen) print_screen(machine->screen(), out);
    return status;
}

}  // namespace tsrdesk::app
