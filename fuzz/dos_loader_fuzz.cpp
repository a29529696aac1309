// Fuzz target: DOS's program loader. The input makes a program file (raw bytes taken as a .COM
// or an .EXE, or an MZ header built from fields at and around their limits, with relocations,
// an image of machine code and perhaps a cut), which DOS loads and runs, bounded, on a machine
// with the services resident and a scratch drive; a second program (CHILD.COM) is there for
// an exec, and the program may run twice in one machine. A refused load and a machine fault
// are allowed answers; a crash, a sanitizer report, a hang, a frame left active, a descriptor
// left open or a file outside the drive reached is a finding.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/dos_rig.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_target.h"

namespace tsrdesk::fuzz {
namespace {

void put_word(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    if (bytes.size() < at + 2) bytes.resize(at + 2);
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A small number mostly, sometimes a word at its edges.
std::uint16_t mostly_below(FuzzInput& in, std::size_t n) {
    return in.one_in(4) ? in.edgy_word() : static_cast<std::uint16_t>(in.below(n));
}

// An MZ file: a header of the paragraphs it says (the relocation table in it), the image after
// it, the page counts of the true size unless the input says otherwise, and perhaps cut short.
std::vector<std::uint8_t> built_exe(FuzzInput& in) {
    const std::uint16_t header_paragraphs =
        in.one_in(8) ? in.edgy_word() : static_cast<std::uint16_t>(2 + in.below(6));
    const std::vector<std::uint8_t> image = in.run(2048);
    const auto image_paragraphs = static_cast<std::uint16_t>((image.size() + 15) / 16);
    const std::size_t header_bytes = std::min<std::size_t>(header_paragraphs * 16u, 0x2000);
    std::vector<std::uint8_t> file(std::max<std::size_t>(header_bytes, 0x1C), 0);
    file[0] = 'M';
    file[1] = 'Z';
    const std::uint16_t relocations = mostly_below(in, 8);
    const std::uint16_t table = in.one_in(6) ? in.edgy_word() : std::uint16_t{0x1C};
    put_word(file, 0x06, relocations);
    put_word(file, 0x08, header_paragraphs);
    put_word(file, 0x0A, mostly_below(in, 0x100));  // minimum extra paragraphs
    put_word(file, 0x0C, in.one_in(2) ? std::uint16_t{0xFFFF} : mostly_below(in, 0x100));
    put_word(file, 0x0E, mostly_below(in, image_paragraphs + 0x10u));  // SS
    put_word(file, 0x10, in.edgy_word());                              // SP
    put_word(file, 0x14, mostly_below(in, image.size() + 1));          // IP
    put_word(file, 0x16, mostly_below(in, 2));                         // CS
    put_word(file, 0x18, table);
    for (std::uint16_t i = 0; i < std::min<std::uint16_t>(relocations, 64); ++i) {
        const std::size_t at = std::size_t{table} + 4u * i;
        if (at + 4 > 0x2000) break;
        put_word(file, at, mostly_below(in, image.size() + 2));
        put_word(file, at + 2, mostly_below(in, 2));
    }
    file.resize(std::max(file.size(), header_bytes));
    file.insert(file.end(), image.begin(), image.end());
    const std::size_t size = file.size();
    put_word(file, 0x02, in.one_in(8) ? in.edgy_word() : static_cast<std::uint16_t>(size % 512));
    put_word(file, 0x04,
             in.one_in(8) ? in.edgy_word() : static_cast<std::uint16_t>((size + 511) / 512));
    if (in.one_in(8)) file.resize(in.below(file.size() + 1));
    return file;
}

void run_programs(FuzzInput& in) {
    DosRig rig(in);
    static constexpr const char* kNames[] = {"PROG.COM", "PROG.EXE", "PROG.EXE", "PROG.EXE"};
    const std::size_t kind = in.below(4);
    const std::string name = kNames[kind];
    rig.put(name, kind < 2 ? in.run(4096) : built_exe(in));
    if (in.one_in(2)) rig.put("CHILD.COM", in.run(1024));
    static constexpr const char* kArguments[] = {"", "DATA.TXT", "A B", "/?", "SUB\\INNER.DAT OUT"};
    const int runs = in.one_in(3) ? 2 : 1;
    for (int i = 0; i < runs; ++i)
        rig.run("PROG", in.pick(kArguments));
}

}  // namespace

void run_target(FuzzInput& in) {
    run_leaving_no_descriptor(in, run_programs);
}

}  // namespace tsrdesk::fuzz
