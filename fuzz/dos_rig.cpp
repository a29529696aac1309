// The machine, the scratch drive and the checks of the DOS fuzz targets.
#include "fuzz/dos_rig.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "alarmpop/alarmpop.h"
#include "fuzz/check.h"
#include "fuzz/service_rig.h"
#include "platform/dos.h"
#include "platform/key_event.h"
#include "sysserv/sysserv.h"
#include "uiserv/uiserv.h"

namespace tsrdesk::fuzz {

namespace {

namespace fs = std::filesystem;
using platform::KeyEvent;

constexpr const char* kSecret = "what no DOS program may read or change\r\n";

// The folders of the fuzzing process: drive C: and the one beside it that links lead to. One
// pair for the whole process, which runs many machines one after another, made on first use
// and removed when the process ends.
struct ScratchFolders {
    fs::path base, drive, outside;

    ScratchFolders() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tsrdesk-fuzz-dos-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("tsrdesk fuzz: mkdtemp");
            std::abort();
        }
        base = pattern;
        drive = base / "drive";
        outside = base / "outside";
        fs::create_directory(drive);
        fs::create_directory(outside);
        std::ofstream(outside / "SECRET.TXT", std::ios::binary) << kSecret;
    }
    ~ScratchFolders() {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    ScratchFolders(const ScratchFolders&) = delete;
    ScratchFolders& operator=(const ScratchFolders&) = delete;
};

ScratchFolders& scratch() {
    static ScratchFolders folders;
    return folders;
}

void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The drive as each run finds it.
void reset_drive(const ScratchFolders& s) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(s.drive, ec)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(entry.path(), ec);
    }
    write_file(s.drive / "DATA.TXT", "line one\r\nline two\r\n\x1A");
    write_file(s.drive / "EMPTY.DAT", "");
    fs::create_directory(s.drive / "SUB", ec);
    write_file(s.drive / "SUB" / "INNER.DAT", "inner");
    fs::create_symlink("DATA.TXT", s.drive / "ALIAS.TXT", ec);
    fs::create_symlink("../outside/SECRET.TXT", s.drive / "LINK.TXT", ec);
    fs::create_symlink(s.outside / "SECRET.TXT", s.drive / "ABS.TXT", ec);
    fs::create_symlink("../outside", s.drive / "OUT", ec);
    fs::create_symlink("../../outside/NEW.TXT", s.drive / "SUB" / "NEW.TXT", ec);
}

// The folder outside the drive holds exactly its one file, unchanged.
void check_outside_untouched(const ScratchFolders& s, const std::string& after) {
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(s.outside, ec))
        names.push_back(entry.path().filename().string());
    check(names == std::vector<std::string>{"SECRET.TXT"},
          after + " made or removed a file outside the drive");
    std::ifstream in(s.outside / "SECRET.TXT", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    check(bytes == kSecret, after + " changed a file outside the drive");
    const auto perms = fs::status(s.outside / "SECRET.TXT", ec).permissions();
    check((perms & fs::perms::owner_write) != fs::perms::none,
          after + " changed the attributes of a file outside the drive");
}

// The end of an input's virtual time. A program may legitimately keep the machine busy for ever
// (its INT 16h hook answers at once and its Ctrl-Break handler returns, while DOS reads a
// line); the fuzz run ends it as --limit does.
class RunTooLong : public platform::MachineFault {
  public:
    RunTooLong() : MachineFault("the fuzz run's virtual time is over") {}
};
constexpr auto kRunTime = std::chrono::seconds(10);

}  // namespace

DosRig::DosRig(FuzzInput& in) : machine_(std::make_unique<platform::Machine>(rig_profile(in))) {
    const ScratchFolders& s = scratch();
    reset_drive(s);
    platform::Machine& m = *machine_;
    // Random machine code may loop: a bounded run of it ends in a machine fault.
    m.set_machine_code_limits(platform::to_pit_clocks(std::chrono::milliseconds(40)), 40'000);
    if (!in.one_in(8)) {
        m.load(std::make_unique<sysserv::SysServ>());
        m.load(std::make_unique<uiserv::UiServ>());
        m.load(std::make_unique<alarmpop::AlarmPop>());
    }
    m.dos().mount_drive(s.drive);
    deadline_ = m.now() + platform::to_pit_clocks(kRunTime);
    // A few keys for the console functions and the BIOS keyboard, typed from the start.
    static constexpr std::uint16_t kKeys[] = {0x1C0D, 0x011B, 0x2E03, 0x0000, 0x1E61, 0x3B00,
                                              0x3D00, 0x4B00, 0x0E08, 0x2C1A, 0x0F09, 0x3920};
    std::vector<KeyEvent> keys;
    const std::size_t n = in.below(12);
    for (std::size_t i = 0; i < n; ++i)
        keys.push_back(KeyEvent::stroke(in.one_in(4) ? in.word() : in.pick(kKeys)));
    if (!keys.empty()) m.keyboard().type(keys);
}

void DosRig::put(const std::string& name, std::span<const std::uint8_t> bytes) const {
    write_file(scratch().drive / name,
               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void DosRig::run(const std::string& name, const std::string& arguments) {
    platform::Machine& m = *machine_;
    // The virtual time of the whole input: a program run once it is over would run unbounded.
    if (m.now() >= deadline_) return;
    m.schedule(deadline_, [] { throw RunTooLong(); });
    try {
        m.dos().exec_file(name, arguments);
    } catch (const platform::DosLoadError&) {
    } catch (const platform::MachineFault&) {
    }
    check(m.nesting_depth() == 0, "running " + name + " left a routine frame active");
    check_outside_untouched(scratch(), "running " + name);
}

namespace {

int open_descriptors() {
    std::error_code ec;
    int n = 0;
    for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec))
        ++n;
    return n;
}

}  // namespace

void run_leaving_no_descriptor(FuzzInput& in, void (*run)(FuzzInput&)) {
    const int descriptors = open_descriptors();
    run(in);
    check(open_descriptors() == descriptors, "a run left a file descriptor open");
}

}  // namespace tsrdesk::fuzz
