// Every case of the single-step suites (registers and memory before and after one instruction,
// taken on real processors), run on a bus of the test's own: the committed subset always, the
// full suites where they are present. A failure names the opcode file, the case and the first
// register or byte that differs.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cpu/cpu.h"
#include "tests/cpu/json.h"

namespace tsrdesk::cpu::testing {
namespace {

namespace fs = std::filesystem;

// Memory and nothing else: ports read FFh, no time, no interrupts, no native routines.
class CaseBus : public Bus {
  public:
    CaseBus() : memory_(kAddressSpaceBytes, 0) {}
    std::uint8_t* memory() override { return memory_.data(); }
    std::uint8_t in8(std::uint16_t) override { return 0xFF; }
    void out8(std::uint16_t, std::uint8_t) override {}
    std::int64_t reached(std::int64_t) override { return INT64_MAX; }
    int acknowledge_interrupt() override { return -1; }
    void halt(std::int64_t, bool) override { throw std::runtime_error("halted for good"); }
    Landing land(std::uint32_t) override { return Landing::Code; }
    [[noreturn]] void fault(const std::string& message) override {
        throw std::runtime_error(message);
    }

  private:
    std::vector<std::uint8_t> memory_;
};

std::string read_gzip(const fs::path& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open " + path.string());
    std::string text;
    char buffer[1 << 16];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    gzclose(f);
    return text;
}

constexpr const auto& kRegs = cpu::kNamedWords;

struct CaseFile {
    fs::path path;
    Model model;
    std::string label;  // "286_F7_6" for the test's name
};

// What the suite's metadata says of an opcode file: its status and the flags it leaves
// undefined.
struct FileFacts {
    std::string status = "normal";
    std::uint16_t flags_mask = 0xFFFF;
};

FileFacts facts_of(const fs::path& path) {
    const fs::path metadata = path.parent_path() / "metadata.json";
    std::ifstream in(metadata);
    std::stringstream text;
    text << in.rdbuf();
    const Json meta = parse_json(text.str());
    // "F6.6.jsonl.gz": opcode F6, reg field 6.
    const std::string name = path.filename().string();
    const std::string stem = name.substr(0, name.find(".jsonl"));
    const std::string opcode = stem.substr(0, 2);
    const Json* entry = meta.at("opcodes").find(opcode);
    if (entry && stem.size() > 3) entry = entry->at("reg").find(stem.substr(3));
    FileFacts facts;
    if (!entry) return facts;
    if (const Json* s = entry->find("status")) facts.status = s->text;
    if (const Json* m = entry->find("flags-mask"))
        facts.flags_mask = static_cast<std::uint16_t>(m->integer());
    return facts;
}

// Runs one case; returns "" when it passes, otherwise what differs first.
std::string run_case(Cpu& cpu, CaseBus& bus, Model model, const Json& c, std::uint16_t mask) {
    std::uint8_t* const mem = bus.memory();
    Registers regs;
    const Json& initial = c.at("initial");
    for (const auto& [name, field] : kRegs)
        regs.*field = static_cast<std::uint16_t>(initial.at("regs").at(name).integer());
    for (const Json& pair : initial.at("ram").items)
        mem[pair.items[0].integer()] = static_cast<std::uint8_t>(pair.items[1].integer());
    Registers expected = regs;
    const Json& final_state = c.at("final");
    for (const auto& [name, field] : kRegs)
        if (const Json* v = final_state.at("regs").find(name))
            expected.*field = static_cast<std::uint16_t>(v->integer());

    const bool is286 = model == Model::I80286;
    Cpu::Limits limits;
    limits.stop_at_hlt = true;
    // The 286 cases run until a HLT has executed (the one after the instruction, or the one
    // at the handler an exception reaches); the 8086 cases run the one instruction.
    limits.instructions = is286 ? 64 : 1;
    try {
        const Cpu::Outcome out = cpu.run(regs, limits);
        if (is286 && !out.halted) return "no HLT reached";
    } catch (const std::exception& e) {
        return std::string("fault: ") + e.what();
    }
    for (const auto& [name, field] : kRegs) {
        std::uint16_t want = expected.*field, got = regs.*field;
        if (field == &Registers::flags) {
            want &= mask;
            got &= mask;
        }
        if (want != got)
            return std::string(name) + " is " + hex(got, 4) + "h, expected " + hex(want, 4) + "h";
    }
    // The flags an exception pushed lie above the IP and CS of its frame, which the handler's
    // HLT leaves on the stack.
    // On the 8086 a case that ends at an interrupt handler has its frame just pushed.
    std::int64_t flag_address = -1;
    const bool frame_pushed =
        !is286 && final_state.at("regs").find("cs") &&
        regs.sp == static_cast<std::uint16_t>(initial.at("regs").at("sp").integer() - 6);
    if (c.find("exception") || frame_pushed)
        flag_address =
            ((static_cast<std::uint32_t>(regs.ss) << 4) + static_cast<std::uint16_t>(regs.sp + 4)) &
            (is286 ? 0x1FFFFF : 0xFFFFF);
    for (const Json& pair : final_state.at("ram").items) {
        const auto address = pair.items[0].integer();
        auto want = static_cast<std::uint8_t>(pair.items[1].integer());
        std::uint8_t got = mem[address];
        // The flags an exception pushed, compared as the flags are.
        if (address == flag_address) {
            want &= static_cast<std::uint8_t>(mask);
            got &= static_cast<std::uint8_t>(mask);
        } else if (address == flag_address + 1) {
            want &= static_cast<std::uint8_t>(mask >> 8);
            got &= static_cast<std::uint8_t>(mask >> 8);
        }
        if (want != got)
            return "byte at " + hex(static_cast<std::uint32_t>(address), 6) + "h is " +
                   hex(got, 2) + "h, expected " + hex(want, 2) + "h";
    }
    return "";
}

bool must_pass(const std::string& status) {
    return status != "undocumented" && status != "undefined";
}

void PrintTo(const CaseFile& file, std::ostream* os) {
    *os << file.label;
}

class SingleStep : public ::testing::TestWithParam<CaseFile> {};

TEST_P(SingleStep, EveryCasePasses) {
    const CaseFile& file = GetParam();
    if (file.path.empty()) GTEST_SKIP() << file.label;
    const FileFacts facts = facts_of(file.path);
    CaseBus bus;
    Cpu cpu(file.model, bus);
    cpu.set_a20(true);  // the 286 cases were taken with A20 enabled; the 8086 has no A20
    if (file.model != Model::I80286) cpu.set_a20(false);
    std::istringstream lines(read_gzip(file.path));
    std::string line;
    int total = 0, failed = 0;
    std::vector<std::string> failures;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        const Json c = parse_json(line);
        const std::string why = run_case(cpu, bus, file.model, c, facts.flags_mask);
        ++total;
        if (!why.empty()) {
            ++failed;
            if (failures.size() < 5)
                failures.push_back("case " + std::to_string(total - 1) + " \"" + c.at("name").text +
                                   "\": " + why);
        }
    }
    std::string report;
    for (const auto& f : failures)
        report += "\n  " + f;
    if (must_pass(facts.status)) {
        EXPECT_EQ(failed, 0) << file.path.filename() << ": " << failed << " of " << total
                             << " cases fail" << report;
    } else {
        std::printf("%s (%s): %d of %d cases pass%s\n", file.path.filename().c_str(),
                    facts.status.c_str(), total - failed, total, report.c_str());
    }
    EXPECT_GT(total, 0);
}

std::vector<CaseFile> files_of(const fs::path& root, const std::string& tag) {
    std::vector<CaseFile> files;
    const std::pair<const char*, Model> suites[] = {{"80286", Model::I80286},
                                                    {"8086", Model::I8086}};
    for (const auto& [dir, model] : suites) {
        const fs::path folder = root / dir;
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.size() < 9 || name.substr(name.size() - 9) != ".jsonl.gz") continue;
            std::string label = tag + "_" + std::string(model_name(model)) + "_" +
                                name.substr(0, name.find(".jsonl"));
            std::replace(label.begin(), label.end(), '.', '_');
            files.push_back(CaseFile{entry.path(), model, label});
        }
    }
    std::sort(files.begin(), files.end(),
              [](const CaseFile& a, const CaseFile& b) { return a.label < b.label; });
    if (files.empty())
        files.push_back(
            CaseFile{{}, Model::I80286, tag + "_missing: no cases under " + root.string()});
    return files;
}

std::string label_of(const ::testing::TestParamInfo<CaseFile>& info) {
    std::string label = info.param.label;
    for (char& ch : label)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') ch = '_';
    return label;
}

INSTANTIATE_TEST_SUITE_P(Committed, SingleStep,
                         ::testing::ValuesIn(files_of(TSRDESK_CPU_SUBSET, "subset")), label_of);
INSTANTIATE_TEST_SUITE_P(Full, SingleStep, ::testing::ValuesIn(files_of(TSRDESK_CPU_CASES, "full")),
                         label_of);

}  // namespace
}  // namespace tsrdesk::cpu::testing
