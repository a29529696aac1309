// The loader of .COM and .EXE files: what a program finds in memory and registers when it
// starts, the refusals of bad files, exec from a program, staying resident, overlays.
#include <gtest/gtest.h>

#include "dos_support.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "test_support.h"

namespace tsrdesk::platform {
namespace {

using testing::dos_call;
using testing::FakePrograms;
using testing::TempFolder;

// An MZ file: a header of `header_paragraphs`, the relocations, then `module`.
struct Exe {
    std::vector<std::uint8_t> module;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> relocations;  // offset, segment
    std::uint16_t min_extra = 0x10, max_extra = 0xFFFF;
    std::uint16_t ss = 0, sp = 0x100, cs = 0, ip = 0;
    std::uint16_t header_paragraphs = 4;

    [[nodiscard]] std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out(
            std::max<std::size_t>(header_paragraphs * 16u, 0x1C + 4 * relocations.size()), 0);
        const auto put = [&](std::size_t at, std::uint16_t v) {
            out[at] = static_cast<std::uint8_t>(v);
            out[at + 1] = static_cast<std::uint8_t>(v >> 8);
        };
        for (std::size_t i = 0; i < relocations.size(); ++i) {
            put(0x1C + 4 * i, relocations[i].first);
            put(0x1E + 4 * i, relocations[i].second);
        }
        const std::size_t total = out.size() + module.size();
        out[0] = 'M';
        out[1] = 'Z';
        put(2, static_cast<std::uint16_t>(total % 512));
        put(4, static_cast<std::uint16_t>((total + 511) / 512));
        put(6, static_cast<std::uint16_t>(relocations.size()));
        put(8, header_paragraphs);
        put(0x0A, min_extra);
        put(0x0C, max_extra);
        put(0x0E, ss);
        put(0x10, sp);
        put(0x14, ip);
        put(0x16, cs);
        put(0x18, 0x1C);
        out.insert(out.end(), module.begin(), module.end());
        return out;
    }
};

class ProgramFile : public ::testing::Test {
  protected:
    ProgramFile() : programs_(m_) { m_.dos().mount_drive(folder_.path()); }

    // Runs `body` as the .COM file `name` with `arguments`; returns how it ended.
    ProgramResult run_com(const std::string& name, FakePrograms::Body body,
                          const std::string& arguments = "") {
        folder_.write(name, programs_.com(std::move(body)));
        return m_.dos().exec_file(name, arguments);
    }
    static std::string environment_of(Machine& m, std::uint16_t psp, std::string* name) {
        const std::uint16_t env = m.memory().read16(FarPtr{psp, 0x2C});
        std::string strings;
        std::uint16_t at = 0;
        for (;;) {
            const std::string s = m.memory().read_string(FarPtr{env, at}, 256);
            at = static_cast<std::uint16_t>(at + s.size() + 1);
            if (s.empty()) break;
            strings += s + ";";
        }
        EXPECT_EQ(m.memory().read16(FarPtr{env, at}), 1) << "the count word after the strings";
        if (name) *name = m.memory().read_string(FarPtr{env, static_cast<std::uint16_t>(at + 2)});
        return strings;
    }

    TempFolder folder_;
    Machine m_;
    FakePrograms programs_;
};

TEST_F(ProgramFile, AComStartsAsFromTheShell) {
    m_.dos().set_environment("probe", "yes");
    m_.dos().set_environment("ComSpec", "C:\\SHELL.COM");
    m_.dos().set_environment("PROMPT", "");
    Registers entry;
    std::uint16_t psp = 0;
    // What the program sees while it runs: its PSP, its block's header and its environment.
    std::vector<std::uint8_t> prefix, header;
    std::uint16_t parent_parent = 0, parent_start = 0;
    std::string environment, name;
    run_com(
        "PSP.COM",
        [&](Machine& mm, Registers& r) {
            entry = r;
            psp = r.cs;
            prefix = mm.memory().read_bytes(FarPtr{psp, 0}, 0x100);
            header = mm.memory().read_bytes(FarPtr{static_cast<std::uint16_t>(psp - 1), 0}, 16);
            const std::uint16_t parent = mm.memory().read16(FarPtr{psp, 0x16});
            parent_start = mm.memory().read16(FarPtr{parent, 0});
            parent_parent = mm.memory().read16(FarPtr{parent, 0x16});
            environment = environment_of(mm, psp, &name);
            EXPECT_EQ(mm.memory().read16(FarPtr{psp, 0xFFFE}), 0);
        },
        "one Two x.y");
    const auto byte = [&](std::size_t at) { return prefix.at(at); };
    const auto word = [&](const std::vector<std::uint8_t>& b, std::size_t at) {
        return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
    };
    EXPECT_EQ(entry.ds, psp);
    EXPECT_EQ(entry.es, psp);
    EXPECT_EQ(entry.ss, psp);
    EXPECT_EQ(entry.ip, 0x100);
    EXPECT_EQ(entry.sp, 0xFFFE);
    EXPECT_TRUE(entry.flag(Flag::Interrupt));
    EXPECT_EQ(entry.ax, 0x0000) << "both FCB drives valid";

    EXPECT_EQ(word(prefix, 0), 0x20CD);
    EXPECT_TRUE(header[0] == 'M' || header[0] == 'Z');
    EXPECT_EQ(word(header, 1), psp) << "its block is its own";
    EXPECT_EQ(word(prefix, 2), psp + word(header, 3)) << "PSP 02h: the end of its block";
    EXPECT_GE(word(header, 3), 0x1000) << "at least 64 KiB";
    const std::uint16_t parent = word(prefix, 0x16);
    EXPECT_NE(parent, psp);
    EXPECT_EQ(parent_start, 0x20CD) << "the parent is the shell's PSP";
    EXPECT_EQ(parent_parent, parent) << "whose parent is itself";
    EXPECT_EQ(word(prefix, 0x32), 20);
    EXPECT_EQ(word(prefix, 0x34), 0x18);
    EXPECT_EQ(word(prefix, 0x36), psp);
    for (std::size_t h = 0; h < 20; ++h)
        EXPECT_EQ(byte(0x18 + h) == 0xFF, h >= 5) << "handle " << h;
    EXPECT_EQ(byte(0x50), 0xCD);
    EXPECT_EQ(byte(0x51), 0x21);
    EXPECT_EQ(byte(0x52), 0xCB);

    EXPECT_EQ(environment, "COMSPEC=C:\\SHELL.COM;PATH=C:\\;PROBE=yes;")
        << "names upper-cased, a value replaced, an empty one removed";
    EXPECT_EQ(name, "C:\\PSP.COM");
    const auto fcb_text = [&](std::size_t at) {
        return std::to_string(byte(at)) + "[" +
               std::string(prefix.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                           prefix.begin() + static_cast<std::ptrdiff_t>(at) + 12) +
               "]";
    };
    EXPECT_EQ(fcb_text(0x5C), "0[ONE        ]");
    EXPECT_EQ(fcb_text(0x6C), "0[TWO        ]");
    EXPECT_EQ(byte(0x80), 12);
    EXPECT_EQ(std::string(prefix.begin() + 0x81, prefix.begin() + 0x8D), " one Two x.y");
    EXPECT_EQ(byte(0x8D), 0x0D);
}

TEST_F(ProgramFile, WhatTheProgramFindsAtItsStartIsItsOwn) {
    // Entry: the vectors at PSP 0Ah/0Eh/12h, the DTA, the PSP functions.
    run_com("SEE.COM", [&](Machine& mm, Registers& r) {
        const auto vector_is = [&](std::uint8_t v, std::uint16_t at) {
            const FarPtr vec = mm.vector(v);
            return mm.memory().read32(FarPtr{r.cs, at}) ==
                   (static_cast<std::uint32_t>(vec.segment) << 16 | vec.offset);
        };
        EXPECT_TRUE(vector_is(0x22, 0x0A));
        EXPECT_TRUE(vector_is(0x23, 0x0E));
        EXPECT_TRUE(vector_is(0x24, 0x12));
        const Registers dta = dos_call(mm, r, [](Registers& c) { c.ax = 0x2F00; });
        EXPECT_EQ((FarPtr{dta.es, dta.bx}), (FarPtr{r.cs, 0x80}));
        EXPECT_EQ(dos_call(mm, r, [](Registers& c) { c.ax = 0x6200; }).bx, r.cs);
        EXPECT_EQ(dos_call(mm, r, [](Registers& c) { c.ax = 0x5100; }).bx, r.cs);
        const Registers version = dos_call(mm, r, [](Registers& c) { c.ax = 0x3000; });
        EXPECT_EQ(version.al(), 3);
        EXPECT_EQ(version.ah(), 30);
        // It owns all memory there is: another block is not to be had.
        const Registers more = dos_call(mm, r, [](Registers& c) {
            c.ax = 0x4800;
            c.bx = 0xFFFF;
        });
        EXPECT_TRUE(more.flag(Flag::Carry));
        EXPECT_EQ(more.ax, 8);
    });
}

TEST_F(ProgramFile, AnExeIsPlacedRelocatedAndEnteredAsItsHeaderSays) {
    Exe exe;
    exe.module.assign(0x300, 0);
    Registers entry;
    exe.module[0x200] = 0xF4;  // the entry: code segment 20h, offset 0
    exe.module[0x201] = programs_.com([&](Machine&, Registers& r) { entry = r; })[1];
    exe.cs = 0x20;
    exe.ss = 0x28;
    exe.sp = 0x80;
    exe.min_extra = 0x40;
    // Two segment words to relocate: at 0010:0004 and at 0000:0100.
    exe.module[0x104] = 0x20;
    exe.module[0x100] = 0x05;
    exe.relocations = {{0x0004, 0x0010}, {0x0100, 0x0000}};
    folder_.write("PROG.EXE", exe.bytes());
    const ProgramResult result = m_.dos().exec_file("prog", "alpha beta");
    const std::uint16_t psp = result.psp;
    const std::uint16_t load = psp + 0x10;
    EXPECT_EQ(entry.ds, psp);
    EXPECT_EQ(entry.es, psp);
    EXPECT_EQ((FarPtr{entry.cs, entry.ip}), (FarPtr{static_cast<std::uint16_t>(load + 0x20), 0}));
    EXPECT_EQ((FarPtr{entry.ss, entry.sp}),
              (FarPtr{static_cast<std::uint16_t>(load + 0x28), 0x80}));
    EXPECT_EQ(m_.memory().read16(FarPtr{static_cast<std::uint16_t>(load + 0x10), 4}), load + 0x20);
    EXPECT_EQ(m_.memory().read16(FarPtr{load, 0x100}), load + 0x05);
    EXPECT_EQ(m_.memory().read_string(FarPtr{psp, 0x81}, 11), " alpha beta");

    // With a maximum allocation the block is as small as the header allows.
    std::uint16_t block = 0;
    exe.module[0x201] = programs_.com([&](Machine& mm, Registers& r) {
        block = mm.memory().read16(FarPtr{static_cast<std::uint16_t>(r.ds - 1), 3});
    })[1];
    exe.max_extra = 0x40;
    folder_.write("SMALL.EXE", exe.bytes());
    const std::uint16_t largest = m_.dos().arena().largest_free();
    m_.dos().exec_file("SMALL.EXE", "");
    EXPECT_EQ(m_.dos().arena().largest_free(), largest) << "all given back at the end";
    EXPECT_EQ(block, 0x10 + 0x30 + 0x40) << "PSP, image and the most extra paragraphs";
}

TEST_F(ProgramFile, BadProgramFilesAreRefusedWithTheReason) {
    Exe good;
    good.module.assign(0x40, 0x90);
    std::vector<std::uint8_t> truncated = good.bytes();
    truncated.resize(truncated.size() - 0x20);
    Exe header_beyond = good;
    header_beyond.header_paragraphs = 0x30;
    std::vector<std::uint8_t> header_cut = header_beyond.bytes();
    header_cut.resize(0x60);
    Exe wild_relocation = good;
    wild_relocation.relocations = {{0x003F, 0x0000}};
    Exe far_relocation = good;
    far_relocation.relocations = {{0x0000, 0x0100}};
    Exe many_relocations = good;
    many_relocations.relocations.assign(20, {0, 0});
    many_relocations.header_paragraphs = 4;
    Exe wild_entry = good;
    wild_entry.ip = 0x40;
    Exe huge = good;
    huge.min_extra = 0xF000;
    Exe beyond_a_pc = good;
    beyond_a_pc.min_extra = 0xFFF0;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    const Case cases[] = {
        {"a cut header", {'M', 'Z', 1, 0}, "header is cut off"},
        {"a truncated image", truncated, "truncated"},
        {"a header beyond the file", header_cut, "truncated"},
        {"a relocation half outside", wild_relocation.bytes(), "relocation 1 of 1"},
        {"a relocation far outside", far_relocation.bytes(), "outside the 64-byte image"},
        {"a relocation table beyond the header", many_relocations.bytes(), "relocation table"},
        {"the entry outside", wild_entry.bytes(), "entry point"},
        {"more memory than there is", huge.bytes(), "it needs 983360 bytes"},
        {"more memory than a PC has", beyond_a_pc.bytes(), "the 1 MiB a PC can address"},
        {"a .COM over 65,280 bytes", std::vector<std::uint8_t>(65281, 0x90), "65,280"},
    };
    const std::uint16_t largest = m_.dos().arena().largest_free();
    for (const Case& c : cases) {
        folder_.write("BAD.EXE", c.bytes);
        try {
            m_.dos().exec_file("BAD.EXE", "");
            ADD_FAILURE() << c.what << " was loaded";
        } catch (const DosLoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
                << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("C:\\BAD.EXE"), std::string::npos) << e.what();
        }
    }
    EXPECT_LE(largest - m_.dos().arena().largest_free(), 0x22) << "only the shell stays";

    try {
        m_.dos().exec_file("NOWHERE", "");
        ADD_FAILURE() << "a missing program ran";
    } catch (const DosLoadError& e) {
        EXPECT_EQ(e.code(), DosError::FileNotFound);
        EXPECT_NE(std::string(e.what()).find("NOWHERE.COM and .EXE"), std::string::npos)
            << e.what();
    }
}

TEST_F(ProgramFile, AProgramLargerThanFreeMemoryIsRefused) {
    Exe exe;
    exe.module.assign(0x40, 0x90);
    exe.min_extra = 0x8000;
    folder_.write("BIG.EXE", exe.bytes());
    ASSERT_TRUE(m_.dos().allocate(0x3000));
    try {
        m_.dos().exec_file("BIG.EXE", "");
        ADD_FAILURE() << "loaded";
    } catch (const DosLoadError& e) {
        EXPECT_EQ(e.code(), DosError::InsufficientMemory);
        EXPECT_NE(std::string(e.what()).find("largest free block"), std::string::npos) << e.what();
    }
}

// A parent that runs CHILD.COM through 4Bh, as a shell does: it gives memory back first.
class Exec : public ProgramFile {
  protected:
    // Runs the child from inside a program; returns the exec's error (0) and the 4Dh answer.
    std::pair<int, std::uint16_t> exec_child(Machine& mm, Registers& parent,
                                             const std::string& name, const std::string& tail,
                                             std::uint16_t environment = 0) {
        const std::uint16_t seg = parent.cs;
        Memory& mem = mm.memory();
        mem.write_string(FarPtr{seg, 0x200}, name);
        mem.write8(FarPtr{seg, 0x280}, static_cast<std::uint8_t>(tail.size()));
        mem.write_string(FarPtr{seg, 0x281}, tail);
        mem.write8(FarPtr{seg, static_cast<std::uint16_t>(0x281 + tail.size())}, 0x0D);
        const SegmentView block(mem, FarPtr{seg, 0x300});
        block.set(Field<std::uint16_t>{0}, environment);
        block.set(Field<std::uint32_t>{2}, static_cast<std::uint32_t>(seg) << 16 | 0x280);
        block.set(Field<std::uint32_t>{6}, static_cast<std::uint32_t>(seg) << 16 | 0x5C);
        block.set(Field<std::uint32_t>{10}, static_cast<std::uint32_t>(seg) << 16 | 0x6C);
        const Registers r = dos_call(mm, parent, [&](Registers& c) {
            c.ax = 0x4B00;
            c.ds = c.es = seg;
            c.dx = 0x200;
            c.bx = 0x300;
        });
        const int error = r.flag(Flag::Carry) ? r.ax : 0;
        return {error, dos_call(mm, parent, [](Registers& c) { c.ax = 0x4D00; }).ax};
    }
    static void shrink(Machine& mm, Registers& r, std::uint16_t paragraphs) {
        const Registers s = dos_call(mm, r, [&](Registers& c) {
            c.ax = 0x4A00;
            c.es = r.cs;
            c.bx = paragraphs;
        });
        ASSERT_FALSE(s.flag(Flag::Carry));
    }
};

TEST_F(Exec, ChildrenRunWithTheirTailAndEnvironmentAndTellHowTheyEnded) {
    std::string seen_tail, seen_env;
    std::uint16_t seen_parent = 0;
    int way = 0;
    folder_.write("CHILD.COM", programs_.com([&](Machine& mm, Registers& r) {
        seen_tail =
            mm.memory().read_string(FarPtr{r.cs, 0x81}, mm.memory().read8(FarPtr{r.cs, 0x80}));
        seen_env = environment_of(mm, r.cs, nullptr);
        seen_parent = mm.memory().read16(FarPtr{r.cs, 0x16});
        switch (way) {
            case 1:
                dos_call(mm, r, [](Registers& c) { c.ax = 0x4C07; });
                break;
            case 2:
                mm.interrupt(0x20, r);
                break;
            case 3:
                dos_call(mm, r, [](Registers& c) { c.ax = 0x0000; });
                break;
            case 4:
                dos_call(mm, r, [](Registers& c) {
                    c.ax = 0x3105;
                    c.dx = 0x20;
                });
                break;
            case 5: {
                // Ctrl-C waiting while the child writes: the default INT 23h ends it.
                mm.keyboard().inject(KeyEvent::stroke(0x2E03));
                mm.idle(PitClocks{20000});
                dos_call(mm, r, [](Registers& c) {
                    c.ax = 0x0200;
                    c.dx = 'x';
                });
                ADD_FAILURE() << "Ctrl-C did not end the child";
                break;
            }
            default:
                break;
        }
    }));
    run_com("PARENT.COM", [&](Machine& mm, Registers& r) {
        const auto before = exec_child(mm, r, "CHILD.COM", " 0");
        EXPECT_EQ(before.first, 8) << "the parent still owns all memory";
        shrink(mm, r, 0x100);
        const std::uint16_t largest = mm.dos().arena().largest_free();
        // An environment of the parent's making.
        const Registers env = dos_call(mm, r, [](Registers& c) {
            c.ax = 0x4800;
            c.bx = 1;
        });
        mm.memory().write_bytes(FarPtr{env.ax, 0}, std::vector<std::uint8_t>{'A', '=', '1', 0, 0});
        way = 1;
        EXPECT_EQ(exec_child(mm, r, "CHILD.COM", " 1", env.ax),
                  std::make_pair(0, std::uint16_t{0x0007}));
        EXPECT_EQ(seen_tail, " 1");
        EXPECT_EQ(seen_env, "A=1;");
        EXPECT_EQ(seen_parent, r.cs);
        way = 2;
        EXPECT_EQ(exec_child(mm, r, "CHILD.COM", " 2"), std::make_pair(0, std::uint16_t{0x0000}));
        EXPECT_EQ(seen_env, "COMSPEC=C:\\COMMAND.COM;PATH=C:\\;PROMPT=$P$G;")
            << "a copy of the parent's";
        way = 3;
        EXPECT_EQ(exec_child(mm, r, "CHILD.COM", " 3").second, 0x0000);
        way = 5;
        EXPECT_EQ(exec_child(mm, r, "CHILD.COM", " 5").second, 0x0100) << "ended by Ctrl-Break";
        EXPECT_EQ(dos_call(mm, r, [](Registers& c) { c.ax = 0x4D00; }).ax, 0) << "4Dh tells once";
        EXPECT_EQ(mm.dos().arena().largest_free(), largest - 2) << "only the environment taken";
        way = 4;
        EXPECT_EQ(exec_child(mm, r, "CHILD.COM", " 4").second, 0x0305);
        EXPECT_LT(mm.dos().arena().largest_free(), largest - 2) << "the resident block stays";
        EXPECT_EQ(exec_child(mm, r, "NOCHILD.COM", "").first, 2);
        EXPECT_EQ(exec_child(mm, r, "CHILD", "").first, 2) << "4Bh takes the name as given";
    });
}

TEST_F(Exec, AResidentProgramStaysForTheNextProgramOfTheMachine) {
    const ProgramResult resident = run_com("RESIDENT.COM", [&](Machine& mm, Registers& r) {
        mm.add_routine(FarPtr{r.cs, 0x104}, [](Machine&, Registers& h) { h.ax = 0x4B4F; });
        dos_call(mm, r, [&](Registers& c) {
            c.ax = 0x2565;
            c.ds = r.cs;
            c.dx = 0x104;
        });
        Registers keep = r;
        keep.dx = 0x110;  // bytes from the PSP on
        mm.interrupt(0x27, keep);
    });
    EXPECT_TRUE(resident.resident);
    EXPECT_EQ(resident.paragraphs_kept, 0x11);
    std::uint16_t answer = 0;
    run_com("CLIENT.COM", [&](Machine& mm, Registers& r) {
        Registers c = r;
        mm.interrupt(0x65, c);
        answer = c.ax;
    });
    EXPECT_EQ(answer, 0x4B4F);
}

TEST_F(Exec, HandlersAProgramChangesComeBackWhenItEnds) {
    const FarPtr break_handler = m_.vector(0x23);
    const FarPtr error_handler = m_.vector(0x24);
    run_com("HOOKS.COM", [&](Machine& mm, Registers& r) {
        for (const std::uint8_t v : {0x23, 0x24})
            dos_call(mm, r, [&](Registers& c) {
                c.ax = static_cast<std::uint16_t>(0x2500 | v);
                c.ds = r.cs;
                c.dx = 0x180;
            });
    });
    EXPECT_EQ(m_.vector(0x23), break_handler);
    EXPECT_EQ(m_.vector(0x24), error_handler);
}

TEST_F(Exec, AnOverlayIsLoadedWhereTheCallerSaysAndRelocatedByItsFactor) {
    Exe exe;
    exe.module.assign(0x20, 0xAA);
    exe.module[4] = 0x34;
    exe.module[5] = 0x12;
    exe.relocations = {{0x0004, 0x0000}};
    folder_.write("OVL.EXE", exe.bytes());
    run_com("MAIN.COM", [&](Machine& mm, Registers& r) {
        shrink(mm, r, 0x100);
        const Registers block = dos_call(mm, r, [](Registers& c) {
            c.ax = 0x4800;
            c.bx = 0x10;
        });
        mm.memory().write_string(FarPtr{r.cs, 0x200}, "OVL.EXE");
        mm.memory().write16(FarPtr{r.cs, 0x300}, block.ax);
        mm.memory().write16(FarPtr{r.cs, 0x302}, 0x0100);
        const Registers o = dos_call(mm, r, [&](Registers& c) {
            c.ax = 0x4B03;
            c.dx = 0x200;
            c.bx = 0x300;
        });
        EXPECT_FALSE(o.flag(Flag::Carry));
        EXPECT_EQ(mm.memory().read8(FarPtr{block.ax, 0}), 0xAA);
        EXPECT_EQ(mm.memory().read16(FarPtr{block.ax, 4}), 0x1334);
    });
}

TEST_F(Exec, APrinterThatIsNotReadyIsACriticalErrorForInt24h) {
    // A printer out of paper (its raw status lines: not busy, no error, paper out), then taking
    // bytes again.
    bool paper = false;
    std::string printed;
    m_.parallel_ports().front().plug([&]() -> std::uint8_t { return paper ? 0x88 : 0xA8; },
                                     [&](std::uint8_t b) { printed += static_cast<char>(b); });
    std::vector<std::uint16_t> asked;  // DI of each INT 24h call
    std::uint8_t answer = 0;
    m_.set_vector(0x24, m_.add_host_routine([&](Machine& mm, Registers& r) {
        asked.push_back(r.di);
        EXPECT_EQ(r.ah() & 0x80, 0x80) << "a character device";
        EXPECT_EQ(mm.memory().read_string(FarPtr{r.bp, static_cast<std::uint16_t>(r.si + 10)}, 3),
                  "PRN");
        if (answer == 1) paper = true;  // the person puts paper in, and says retry
        r.set_al(answer);
    }));
    const auto print = [&](Machine& mm, Registers& r) {
        mm.memory().write_string(FarPtr{r.cs, 0x200}, "ab");
        return dos_call(mm, r, [&](Registers& c) {
            c.ax = 0x4000;
            c.bx = 4;
            c.cx = 2;
            c.dx = 0x200;
        });
    };
    std::uint16_t fail_ax = 0;
    int ignored_count = 0;
    std::string after_retry;
    run_com("PRINT.COM", [&](Machine& mm, Registers& r) {
        answer = 3;
        const Registers failed = print(mm, r);
        fail_ax = failed.flag(Flag::Carry) ? failed.ax : 0;
        answer = 0;
        ignored_count = print(mm, r).ax;
        answer = 1;
        print(mm, r);
        after_retry = printed;
        paper = false;
        answer = 2;
        print(mm, r);
        ADD_FAILURE() << "abort did not end the program";
    });
    EXPECT_EQ(fail_ax, 0x53) << "fail: the call fails";
    EXPECT_EQ(ignored_count, 2) << "ignore: as if it printed";
    ASSERT_GE(after_retry.size(), 2u);
    EXPECT_EQ(after_retry.substr(after_retry.size() - 2), "ab") << "retry, with paper: printed";
    EXPECT_EQ(asked.size(), 5u) << "fail once, ignore for each byte, retry once, abort";
    for (const std::uint16_t code : asked)
        EXPECT_EQ(code, 0x02) << "not ready";
    EXPECT_EQ(m_.dos().arena().check(), MemoryArena::Error::None);
}

TEST_F(Exec, ADamagedArenaStopsTheMachineWhenTheProgramEnds) {
    try {
        run_com("WRECK.COM", [&](Machine& mm, Registers& r) {
            mm.memory().write8(FarPtr{static_cast<std::uint16_t>(r.cs - 1), 0}, 0x00);
        });
        ADD_FAILURE() << "no fault";
    } catch (const MachineFault& e) {
        EXPECT_NE(std::string(e.what()).find("memory arena is damaged"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("when WRECK ended"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tsrdesk::platform
