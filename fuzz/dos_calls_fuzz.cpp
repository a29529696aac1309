// Fuzz target: INT 21h with registers and memory from the input, made by a running program (its
// code in C++ here) on a machine with the services resident and a scratch drive: every
// function, names that try to leave the drive (.., links, devices, wildcards, other drives,
// names without an end), pointers at the ends of segments and into DOS's own memory, handles
// used up and reused, programs run from inside (a child that makes calls of its own, or the
// input's machine code), the program's memory, DOS's data and the resident programs' blocks
// written over now and then, and the services called after that. A
// machine fault is an allowed answer; a crash, a sanitizer report, a hang, a frame left
// active, a descriptor left open or a file outside the drive reached is a finding.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/dos_rig.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_target.h"
#include "platform/dos.h"
#include "platform/memory_map.h"

namespace tsrdesk::fuzz {
namespace {

using platform::FarPtr;
using platform::Machine;
using platform::Registers;

constexpr int kMaxCalls = 96;
constexpr int kMaxDepth = 3;
// The first bytes of a program whose code is the body below: HLT and its number.
constexpr std::uint8_t kMarker = 0xF4;

// The functions DOS provides, and a few it does not.
constexpr std::uint8_t kFunctions[] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
    0x0E, 0x19, 0x1A, 0x25, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x33,
    0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41,
    0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x54, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x62, 0x68, 0x0F, 0x6C};
// Functions that are worth many calls in a run: handles and names.
constexpr std::uint8_t kFileFunctions[] = {0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x42, 0x45, 0x46,
                                           0x4E, 0x4F, 0x41, 0x56, 0x43, 0x39, 0x3A, 0x3B,
                                           0x5A, 0x5B, 0x57, 0x44, 0x4B, 0x48, 0x4A};

const char* const kNames[] = {"DATA.TXT",
                              "data.txt",
                              "SUB\\INNER.DAT",
                              "C:\\SUB\\INNER.DAT",
                              "ALIAS.TXT",
                              "LINK.TXT",
                              "ABS.TXT",
                              "OUT\\SECRET.TXT",
                              "OUT",
                              "OUT\\NEW.TXT",
                              "SUB\\NEW.TXT",
                              "..\\outside\\SECRET.TXT",
                              "\\..\\X.TXT",
                              "SUB\\..\\..\\X.TXT",
                              "NEW.TXT",
                              "SUB\\NEWDIR",
                              "NEWDIR",
                              "NEWDIR\\F.TXT",
                              "CON",
                              "NUL",
                              "PRN",
                              "AUX",
                              "CLOCK$",
                              "SUB\\NUL.TXT",
                              "*.*",
                              "*.TXT",
                              "SUB\\*.*",
                              "?",
                              "A:\\X.TXT",
                              "D:X",
                              "C:",
                              "C:\\",
                              "\\",
                              ".",
                              "..",
                              "",
                              "LONGFILENAME.EXTENSION",
                              "A.B.C",
                              "PROG.COM",
                              "CHILD.COM",
                              "CHILD",
                              "CODE.COM",
                              "EMPTY.DAT",
                              "SUB\\",
                              "\\\\HOST\\SHARE\\X",
                              "/outside/SECRET.TXT",
                              "a\\b\\c\\d\\e\\f\\g\\h"};

class CallingProgram {
  public:
    CallingProgram(DosRig& rig, FuzzInput& in) : in_(in) {
        rig.machine().dos().set_code_runner([this](Machine& m, Registers& r) { start(m, r); });
    }

  private:
    // A program whose entry holds the marker runs the body; any other runs its machine code.
    void start(Machine& m, Registers& r) {
        if (m.memory().read8(FarPtr{r.cs, r.ip}) != kMarker || depth_ >= kMaxDepth) {
            m.enter(FarPtr{r.cs, r.ip}, r);
            return;
        }
        ++depth_;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{depth_};
        const Registers program = r;
        for (int i = 0; i < kMaxCalls && !in_.empty(); ++i)
            call(m, program);
        Registers quit = program;
        quit.ax = 0x4C00;
        m.interrupt(0x21, quit);
    }

    std::uint16_t segment(const Registers& program) {
        switch (in_.below(16)) {
            case 0:
                return in_.edgy_word();
            case 1:
                return platform::memory_map::kDosSegment;
            case 2:
                return 0x0000;
            case 3:
                return 0xFFFF;
            default:
                return program.ds;  // the PSP, the program's own segment
        }
    }
    std::uint16_t offset() {
        switch (in_.below(8)) {
            case 0:
                return static_cast<std::uint16_t>(0xFFFF - in_.below(32));
            case 1:
                return in_.word();
            default:
                return static_cast<std::uint16_t>(0x100 + in_.below(0x400));
        }
    }
    std::uint16_t small_or_word() {
        return in_.one_in(3) ? in_.edgy_word() : static_cast<std::uint16_t>(in_.below(0x100));
    }

    // A name at `at`: one of the list, bytes from the input, or a long run without an end.
    void write_name(Machine& m, FarPtr at) {
        switch (in_.below(8)) {
            case 0: {
                const std::vector<std::uint8_t> bytes = in_.run(80);
                m.memory().write_bytes(at, bytes);
                break;
            }
            case 1: {
                const std::uint8_t fill = in_.one_in(2) ? std::uint8_t{'A'} : in_.byte();
                for (int i = 0; i < 300; ++i)
                    m.memory().write8(at.plus(i), fill);
                break;
            }
            default:
                m.memory().write_string(at, in_.pick(kNames));
                break;
        }
    }

    // The parameter block of 4Bh at ES:BX: an environment of the parent's, the tail and the
    // FCBs inside the program's segment, or words from the input.
    void write_exec_block(Machine& m, const Registers& r, const Registers& program) {
        const platform::SegmentView block(m.memory(), FarPtr{r.es, r.bx});
        const bool sane = !in_.one_in(4);
        block.set(platform::Field<std::uint16_t>{0}, sane ? std::uint16_t{0} : in_.word());
        for (std::uint16_t field = 2; field < 14; field += 4) {
            block.set(platform::Field<std::uint16_t>{field}, sane ? std::uint16_t{0x80} : offset());
            block.set(platform::Field<std::uint16_t>{static_cast<std::uint16_t>(field + 2)},
                      sane ? program.ds : segment(program));
        }
    }

    // Now and then the program writes over memory it does not own: its PSP, its memory block's
    // header, DOS's data, the BIOS data, the vectors DOS set, another block of the arena (the
    // resident programs' code and data, an environment, the shell's PSP).
    void overwrite(Machine& m, const Registers& program) {
        static constexpr std::uint16_t kPlaces[] = {0, 1, 2, 3, 4, 5, 5};
        FarPtr at;
        std::vector<platform::MemoryArena::Block> blocks;
        switch (in_.pick(kPlaces)) {
            case 5:
                if (m.dos().arena().blocks(blocks) == platform::MemoryArena::Error::None &&
                    !blocks.empty()) {
                    const auto& b = blocks[in_.below(blocks.size())];
                    at = FarPtr{b.segment, static_cast<std::uint16_t>(
                                               in_.below(std::size_t{b.paragraphs} * 16 + 1))};
                    break;
                }
                [[fallthrough]];
            case 0:
                at = FarPtr{program.ds, static_cast<std::uint16_t>(in_.below(0x100))};
                break;
            case 1:
                at = FarPtr{static_cast<std::uint16_t>(program.ds - 1),
                            static_cast<std::uint16_t>(in_.below(16))};
                break;
            case 2:
                at = FarPtr{platform::memory_map::kDosSegment,
                            static_cast<std::uint16_t>(in_.below(0x200))};
                break;
            case 3:
                at = FarPtr{0x0040, static_cast<std::uint16_t>(in_.below(0x100))};
                break;
            default:
                at = FarPtr{0x0000, static_cast<std::uint16_t>(0x80 + in_.below(0x40))};
                break;
        }
        m.memory().write_bytes(at, in_.run(8));
    }

    void call(Machine& m, const Registers& program) {
        if (in_.one_in(24)) overwrite(m, program);
        if (in_.one_in(16))
            m.elapse(platform::PitClocks{static_cast<std::int64_t>(in_.below(3) * 40000)});
        Registers r = program;
        if (in_.one_in(10)) {
            // A service of the resident programs, whose memory the program may have written.
            static constexpr std::uint8_t kServices[] = {0x60, 0x61, 0x4A};
            const std::uint8_t vector = in_.pick(kServices);
            const auto function = static_cast<std::uint8_t>(in_.below(0x40));
            r.ax = Registers::word(function, in_.byte());
            r.bx = small_or_word();
            r.cx = small_or_word();
            r.dx = offset();
            r.si = offset();
            r.di = offset();
            r.ds = segment(program);
            r.es = segment(program);
            m.interrupt(vector, r);
            return;
        }
        const std::uint8_t function = in_.one_in(16)  ? in_.byte()
                                      : in_.one_in(2) ? in_.pick(kFileFunctions)
                                                      : in_.pick(kFunctions);
        r.ax = Registers::word(
            function, in_.one_in(2) ? static_cast<std::uint8_t>(in_.below(4)) : in_.byte());
        r.bx = small_or_word();
        r.cx = small_or_word();
        r.dx = offset();
        r.si = offset();
        r.di = offset();
        r.bp = in_.word();
        r.ds = segment(program);
        r.es = segment(program);
        if (in_.one_in(2)) write_name(m, FarPtr{r.ds, r.dx});
        if (function == 0x56 || function == 0x29) write_name(m, FarPtr{r.es, r.di});
        if (function == 0x29) write_name(m, FarPtr{r.ds, r.si});
        if (function == 0x4B) write_exec_block(m, r, program);
        m.interrupt(0x21, r);
    }

    FuzzInput& in_;
    int depth_ = 0;
};

void run_programs(FuzzInput& in) {
    DosRig rig(in);
    CallingProgram calling(rig, in);
    rig.put("PROG.COM", std::vector<std::uint8_t>{kMarker, 0x01, 0xC3});
    rig.put("CHILD.COM", std::vector<std::uint8_t>{kMarker, 0x02, 0xC3});
    // The input's machine code, for a program that execs CODE.COM.
    if (in.one_in(4)) rig.put("CODE.COM", in.run(256));
    for (int i = 0; i < 3 && !in.empty(); ++i)
        rig.run("PROG", i == 0 ? "DATA.TXT SUB\\INNER.DAT" : "");
}

}  // namespace

void run_target(FuzzInput& in) {
    run_leaving_no_descriptor(in, run_programs);
}

}  // namespace tsrdesk::fuzz
