// `tsrdesk watch` as a person runs it: the program in a process of its own, on the real clock,
// in a zone whose offset the test picks so that the next minute comes a few seconds on (so no
// test waits for a minute to turn). A fake notify-send first on PATH writes what it was given;
// --command's text never reaches a shell line; SIGTERM ends it with status 0; the refusals; and
// the real desk on a pseudo-terminal with a watch on the same book.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cable/scratch_dir.h"
#include "desk_process.h"
#include "support/cli_run.h"

extern char** environ;

namespace tsrdesk::app {
namespace {

using namespace std::chrono_literals;
using cable::testing::ScratchDir;
using support::file_text;

constexpr const char* kHeader = "# tsrdesk appointments 1\n";

// A zone whose local time is UTC shifted by under a minute, so that its next minute begins
// `ahead` seconds from now; `next` is that minute as "YYYY-MM-DD HH:MM".
struct NearMinute {
    std::string tz, date, time;
};
NearMinute minute_coming_in(int ahead) {
    const std::time_t now = std::time(nullptr);
    const long shift = ((60 - ahead - now % 60) % 60 + 60) % 60;
    const std::time_t next = now + shift + ahead;
    std::tm tm{};
    gmtime_r(&next, &tm);
    char date[16], time[8], tz[32];
    std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
    std::strftime(time, sizeof time, "%H:%M", &tm);
    std::snprintf(tz, sizeof tz, "XXX-00:00:%02ld", shift);
    return {tz, date, time};
}

// The program with its standard output and error in files, its environment the test's own
// with `env` on top.
class WatchProcess {
  public:
    WatchProcess(const std::vector<std::string>& args,
                 const std::vector<std::pair<std::string, std::string>>& env,
                 const std::filesystem::path& dir)
        : out_(dir / "watch.out"), err_(dir / "watch.err") {
        std::vector<std::string> words{TSRDESK_PROGRAM};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<std::string> vars;
        for (char** e = environ; *e; ++e) {
            const std::string_view var(*e);
            const bool replaced = std::any_of(env.begin(), env.end(), [&](const auto& v) {
                return var.starts_with(v.first + "=");
            });
            if (!replaced) vars.emplace_back(var);
        }
        for (const auto& [name, value] : env)
            vars.push_back(name + "=" + value);
        pid_ = ::fork();
        if (pid_ != 0) return;
        std::vector<char*> argv, envp;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        for (auto& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        ::freopen("/dev/null", "r", stdin);
        ::freopen(out_.c_str(), "w", stdout);
        ::freopen(err_.c_str(), "w", stderr);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ~WatchProcess() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    void signal(int sig) const { ::kill(pid_, sig); }
    [[nodiscard]] pid_t pid() const { return pid_; }
    void kill() {
        signal(SIGKILL);
        wait_exit();
    }
    std::optional<int> wait_exit(std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!status_ && std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                std::this_thread::sleep_for(10ms);
        }
        return status_;
    }
    [[nodiscard]] std::string out() const { return file_text(out_); }
    [[nodiscard]] std::string err() const { return file_text(err_); }
    bool err_says(std::string_view text, std::chrono::milliseconds limit = 20s) const {
        return says(err_, text, limit);
    }
    static bool says(const std::filesystem::path& file, std::string_view text,
                     std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (file_text(file).find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

  private:
    std::filesystem::path out_, err_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// A scratch folder with a book, and bin/ for programs the watch finds first on PATH.
class Watched {
  public:
    explicit Watched(const std::string& lines) {
        std::ofstream(book(), std::ios::binary) << kHeader << lines;
        std::filesystem::create_directories(dir_ / "bin");
    }
    [[nodiscard]] std::filesystem::path book() const { return dir_ / "appointments"; }
    [[nodiscard]] std::filesystem::path path(const std::string& name) const { return dir_ / name; }
    // A notify-send that writes each argument on a line of notified.txt and exits `status`.
    void fake_notify_send(int status = 0) const {
        const std::filesystem::path script = dir_ / "bin" / "notify-send";
        // The record goes out in one write, so two notifiers at once never mix their lines.
        std::ofstream(script) << "#!/bin/sh\nrecord=$(for a in \"$@\"; do printf '%s\\n' \"$a\"; "
                                 "done; echo ---)\nprintf '%s\\n' \"$record\" >> "
                              << path("notified.txt") << "\nexit " << status << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    // PATH with bin/ first, the shell's tools after it.
    [[nodiscard]] std::string search_path() const {
        return (dir_ / "bin").string() + ":/usr/bin:/bin";
    }
    [[nodiscard]] std::filesystem::path dir() const { return dir_ / ""; }

  private:
    ScratchDir dir_;
};

std::vector<std::pair<std::string, std::string>> env_of(const Watched& w, const NearMinute& m) {
    return {{"TZ", m.tz}, {"PATH", w.search_path()}};
}

// The fake notify-send's records (each ends with a line "---"), sorted: notifications that
// are sent together may finish in either order.
std::vector<std::string> notifications_in_order(const std::string& log) {
    std::vector<std::string> records;
    constexpr std::string_view kEnd = "---\n";
    for (std::size_t from = 0; from < log.size();) {
        const std::size_t end = log.find(kEnd, from);
        const std::size_t to = end == std::string::npos ? log.size() : end + kEnd.size();
        records.push_back(log.substr(from, to - from));
        from = to;
    }
    std::sort(records.begin(), records.end());
    return records;
}

TEST(WatchCommand, RingsThroughNotifySendAndEndsOnSigtermWithStatus0) {
    const NearMinute m = minute_coming_in(4);
    Watched w(m.date + " " + m.time + " once -Tea & <b>cake</b>\n" + m.date + " " + m.time +
              " weekly Team\n");
    w.fake_notify_send();
    WatchProcess watch({"watch", "--book", w.book().string()}, env_of(w, m), w.dir());
    ASSERT_TRUE(watch.err_says("its alarms ring through the desktop's notifications (" +
                               (w.path("bin") / "notify-send").string() + ")"))
        << watch.err();
    // The two notifications of the minute run side by side, so either may be written first.
    ASSERT_TRUE(WatchProcess::says(w.path("notified.txt"), "Team\n", 15s)) << watch.err();
    ASSERT_TRUE(WatchProcess::says(w.path("notified.txt"), "cake</b>\n", 15s)) << watch.err();
    std::this_thread::sleep_for(200ms);
    watch.signal(SIGTERM);
    EXPECT_EQ(watch.wait_exit(), 0);
    const std::string at = "At " + m.date + " " + m.time;
    const std::string head =
        "--app-name=tsrdesk\n--urgency=critical\n--icon=appointment-soon\n--\n";
    EXPECT_EQ(notifications_in_order(file_text(w.path("notified.txt"))),
              (std::vector<std::string>{head + "-Tea & <b>cake</b>\n" + at + "\n---\n",
                                        head + "Team\n" + at + " (weekly)\n---\n"}));
    EXPECT_EQ(watch.out(), "");
    EXPECT_NE(watch.err().find("tsrdesk watch: stopped by SIGTERM\n"), std::string::npos)
        << watch.err();
    EXPECT_NE(file_text(w.book()).find(m.time + " once;rang=" + m.date + " -Tea"),
              std::string::npos)
        << "it rang, and stays in the book as past: " << file_text(w.book());
}

// The text, even one written to break out of a shell line, reaches the command as $1 and in
// the environment, and nothing of it is run.
TEST(WatchCommand, TheCommandGetsTheTextAsAnArgumentNeverAsShell) {
    const NearMinute m = minute_coming_in(4);
    const std::string text = "';touch pwned;'$(touch pwned2)";
    Watched w(m.date + " " + m.time + " once " + text + "\n");
    w.fake_notify_send();
    const std::string log = w.path("log").string();
    WatchProcess watch({"watch", "--book", w.book().string(), "--command",
                        "printf '%s|%s|%s|%s\\n' \"$1\" \"$TSRDESK_TEXT\" \"$TSRDESK_TIME\" "
                        "\"$TSRDESK_REPEAT\" >> " +
                            log},
                       env_of(w, m), w.dir());
    ASSERT_TRUE(WatchProcess::says(log, "\n", 15s)) << watch.err();
    watch.signal(SIGINT);
    EXPECT_EQ(watch.wait_exit(), 0);
    EXPECT_EQ(file_text(log), text + "|" + text + "|" + m.time + "|once\n");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "pwned2"));
    EXPECT_FALSE(std::filesystem::exists(w.path("notified.txt"))) << "the command instead";
}

// "YYYY-MM-DD" `days` earlier.
std::string days_before(const std::string& date, int days) {
    using namespace std::chrono;
    const year_month_day ymd{year{std::stoi(date.substr(0, 4))},
                             month{static_cast<unsigned>(std::stoi(date.substr(5, 2)))},
                             day{static_cast<unsigned>(std::stoi(date.substr(8, 2)))}};
    const year_month_day before{sys_days{ymd} - std::chrono::days{days}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(before.year()),
                  static_cast<unsigned>(before.month()), static_cast<unsigned>(before.day()));
    return text;
}

// The bell's record owes the alarms from three days back, as a watch stopped then leaves it:
// the one of two days ago rings at once, late, and says when it was due; the one of the
// coming minute rings on time and says nothing of it. Through a command and through
// notify-send.
TEST(WatchCommand, ALateAlarmSaysWhenItWasDue) {
    const NearMinute m = minute_coming_in(4);
    const std::string due = days_before(m.date, 2) + " " + m.time;
    for (const bool command : {true, false}) {
        SCOPED_TRACE(command ? "a command" : "notify-send");
        Watched w(due + " once Passed over\n" + m.date + " " + m.time + " once On time\n");
        std::ofstream(w.path(".appointments.bell"))
            << "# tsrdesk bell 1\nowed-from " << days_before(m.date, 3) << " 00:00\n";
        w.fake_notify_send();
        const std::filesystem::path told = w.path(command ? "log" : "notified.txt");
        std::vector<std::string> args{"watch", "--book", w.book().string()};
        if (command)
            args.insert(args.end(), {"--command",
                                     "printf '%s|%s|%s\\n' \"$1\" \"$2\" "
                                     "\"$TSRDESK_DUE\" >> " +
                                         told.string()});
        WatchProcess watch(args, env_of(w, m), w.dir());
        ASSERT_TRUE(WatchProcess::says(told, "On time", 15s)) << watch.err();
        std::this_thread::sleep_for(200ms);
        watch.signal(SIGTERM);
        EXPECT_EQ(watch.wait_exit(), 0);
        const std::string text = file_text(told);
        if (command) {
            EXPECT_EQ(text, "Passed over|due " + due + "|due " + due + "\nOn time||\n");
            continue;
        }
        EXPECT_NE(text.find("Passed over\nDue " + due + "; it rang late, at "), std::string::npos)
            << text;
        EXPECT_NE(text.find("On time\nAt " + m.date + " " + m.time + "\n"), std::string::npos)
            << text;
    }
}

// Without notify-send the alarm is a line on standard output, and a notifier that fails (or a
// command that does) leaves its alarm told there too, with the reason on standard error.
TEST(WatchCommand, WithoutANotifierOrWhenItFailsTheAlarmIsALine) {
    struct Case {
        std::string name;
        int notify_send;  // -1: none on PATH
        std::vector<std::string> more;
        std::string said;
    };
    const Case cases[] = {
        {"no notify-send", -1, {}, "there is no notify-send on PATH: Debian's libnotify-bin"},
        {"notify-send fails", 1, {}, "notify-send for \"Dentist\" ended with exit status 1"},
        {"the command fails",
         -1,
         {"--command", "exit 3"},
         "the command for \"Dentist\" ended with exit status 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NearMinute m = minute_coming_in(4);
        Watched w(m.date + " " + m.time + " once Dentist\n");
        if (c.notify_send >= 0) w.fake_notify_send(c.notify_send);
        std::vector<std::string> args{"watch", "--book", w.book().string()};
        args.insert(args.end(), c.more.begin(), c.more.end());
        WatchProcess watch(args, env_of(w, m), w.dir());
        ASSERT_TRUE(WatchProcess::says(w.dir() / "watch.out", "Dentist", 15s)) << watch.err();
        watch.signal(SIGTERM);
        EXPECT_EQ(watch.wait_exit(), 0);
        EXPECT_EQ(watch.out(), m.date + " " + m.time + " Dentist\n");
        EXPECT_NE(watch.err().find(c.said), std::string::npos) << watch.err();
    }
}

// The context switches of a process so far: each time it slept and woke.
long switches(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    long total = 0;
    for (std::string line; std::getline(status, line);)
        if (line.find("ctxt_switches:") != std::string::npos)
            total += std::stol(line.substr(line.find(':') + 1));
    return total;
}

// An idle watch sleeps: a holder rewriting the bell's record, or its own, wakes nobody.
TEST(WatchCommand, AnIdleWatchDoesNotWake) {
    const NearMinute m = minute_coming_in(30);
    Watched w("2090-01-01 10:00 once Far off\n");
    WatchProcess watch({"watch", "--book", w.book().string()}, env_of(w, m), w.dir());
    ASSERT_TRUE(watch.err_says("its alarms ring")) << watch.err();
    std::this_thread::sleep_for(500ms);
    const long before = switches(watch.pid());
    std::this_thread::sleep_for(2s);
    EXPECT_LE(switches(watch.pid()) - before, 2);
    watch.signal(SIGTERM);
    EXPECT_EQ(watch.wait_exit(), 0);
}

TEST(WatchCommand, RefusesWhatItCannotRingWithTheReason) {
    ScratchDir dir;
    std::ofstream(dir / "broken") << kHeader << "2026-12-24 10:00 once Fine\nnot one\n";
    std::ofstream(dir / "fine") << kHeader;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {{"watch", "--book", (dir / "missing").string()}, 1, "there is no book at "},
        {{"watch", "--book", (dir / "broken").string()}, 1, "broken:3: "},
        {{"watch", "--book", (dir / "fine").string(), "now"}, 2, "watch takes no argument \"now\""},
        {{"watch", "--book", (dir / "fine").string(), "--command", " "},
         2,
         "--command needs a command line"},
        {{"watch", "--bell"}, 2, "unknown option --bell"},
    };
    for (const Case& c : cases) {
        const support::CliRun run = support::run_cli(c.args);
        EXPECT_EQ(run.status, c.status) << c.said;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
}

// The real desk on a pseudo-terminal, and the real watch, on one book and one zone. The desk
// came first and rings; the watch stands by, and once the desk has quit it takes over at once
// and rings what is added then.
TEST(WatchCommand, ADeskAndAWatchOnOneBookRingEachAlarmOnce) {
    const NearMinute m = minute_coming_in(8);
    Watched w(m.date + " " + m.time + " once Standup\n");
    w.fake_notify_send();
    testing::DeskProcess desk({"--quiet", "--book", w.book().string()},
                              {{"TZ", m.tz}, {"PATH", w.search_path()}});
    if (!desk.started()) GTEST_SKIP() << "no pseudo-terminal can be made here";
    ASSERT_TRUE(desk.wait_for("Appointments")) << desk.screen();
    WatchProcess watch({"watch", "--book", w.book().string()}, env_of(w, m), w.dir());
    ASSERT_TRUE(watch.err_says("are rung by a desk (pid ")) << watch.err();
    ASSERT_TRUE(desk.wait_for("Esc Close the alarm", 15s)) << desk.screen();
    desk.type(testing::kEsc);
    ASSERT_TRUE(desk.wait_gone("Esc Close the alarm")) << desk.screen();
    EXPECT_EQ(desk.quit(), 0);
    ASSERT_TRUE(watch.err_says("has ended; this watch rings the alarms", 5s)) << watch.err();

    // An appointment for the present minute rings at once in the program that rings the book.
    const auto added = support::run_cli(
        {"add", "--book", w.book().string(), "--date", m.date, "--time", m.time, "Added later"});
    ASSERT_EQ(added.status, 0) << added.err;
    ASSERT_TRUE(WatchProcess::says(w.path("notified.txt"), "Added later", 10s)) << watch.err();
    watch.signal(SIGTERM);
    EXPECT_EQ(watch.wait_exit(), 0);
    const std::string notified = file_text(w.path("notified.txt"));
    EXPECT_EQ(notified.find("Standup"), std::string::npos) << "the desk rang it: " << notified;
    EXPECT_EQ(file_text(w.book()), "# tsrdesk appointments 2\n" + m.date + " " + m.time +
                                       " once;rang=" + m.date + " Standup\n" + m.date + " " +
                                       m.time + " once;rang=" + m.date + " Added later\n")
        << "each rang once, and stays as past";
}

}  // namespace
}  // namespace tsrdesk::app
