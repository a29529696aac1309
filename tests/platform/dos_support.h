// Helpers of the DOS tests: a host folder for drive C:, program files whose "code" is C++
// (the DOS's code runner looks up a behaviour by the first bytes at the entry), INT 21h from
// inside such a program, and standard streams the test reads and writes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos.h"

#include "platform/machine.h"

namespace tsrdesk::platform::testing {

// A fresh folder under $TEST_TMPDIR (or /tmp), removed with everything in it at the end.
class TempFolder {
  public:
    TempFolder() {
        const char* base = std::getenv("TEST_TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/dos-test-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& name, const std::string& bytes) const {
        const auto p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::filesystem::path write(const std::string& name,
                                const std::vector<std::uint8_t>& bytes) const {
        return write(name, std::string(bytes.begin(), bytes.end()));
    }
    [[nodiscard]] std::string read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    [[nodiscard]] bool exists(const std::string& name) const {
        return std::filesystem::exists(path_ / name);
    }

  private:
    std::filesystem::path path_;
};

// Program files whose code the test writes in C++: a .COM made by com() starts with the bytes
// F4h and a number, and the code runner runs the behaviour registered under that number with
// the program's registers, as machine code at the entry would.
class FakePrograms {
  public:
    using Body = std::function<void(Machine&, Registers&)>;

    explicit FakePrograms(Machine& m) {
        m.dos().set_code_runner([this](Machine& mm, Registers& r) {
            const std::uint8_t marker = mm.memory().read8(FarPtr{r.cs, r.ip});
            const std::uint8_t id =
                mm.memory().read8(FarPtr{r.cs, static_cast<std::uint16_t>(r.ip + 1)});
            ASSERT_EQ(marker, 0xF4) << "no fake program at the entry";
            auto it = bodies_.find(id);
            ASSERT_NE(it, bodies_.end()) << "no behaviour " << int(id);
            it->second(mm, r);
            // Falling off the end is a RET to PSP:0000, INT 20h.
            Registers quit = r;
            quit.ax = 0x4C00;
            mm.interrupt(0x21, quit);
        });
    }
    // The bytes of a .COM that runs `body`, padded to `size` bytes.
    std::vector<std::uint8_t> com(Body body, std::size_t size = 16) {
        const auto id = static_cast<std::uint8_t>(bodies_.size() + 1);
        bodies_[id] = std::move(body);
        std::vector<std::uint8_t> bytes(std::max<std::size_t>(size, 2), 0x90);
        bytes[0] = 0xF4;
        bytes[1] = id;
        return bytes;
    }

  private:
    std::map<std::uint8_t, Body> bodies_;
};

// INT 21h from inside a program: its registers, changed by `setup`, and the results.
inline Registers dos_call(Machine& m, const Registers& program,
                          const std::function<void(Registers&)>& setup) {
    Registers r = program;
    setup(r);
    m.interrupt(0x21, r);
    return r;
}

// INT 21h from outside the machine with AX = `ax` and DS = ES = `data`, the other registers as
// `setup` sets them.
inline Registers call_dos(Machine& m, std::uint16_t data, std::uint16_t ax,
                          const std::function<void(Registers&)>& setup = {}) {
    Registers r = m.caller_registers();
    r.ds = r.es = data;
    r.ax = ax;
    if (setup) setup(r);
    m.interrupt(0x21, r);
    return r;
}

}  // namespace tsrdesk::platform::testing
