// Fuzz target: the pc module driven by scripts generated from the input. Lua errors are
// allowed answers; a crash, a sanitizer report or leak, a hang, or a run that ends in neither
// success nor a reported error is a finding. TSRDESK_FUZZ_SHOW_SCRIPT=1 prints each script,
// so that a finding can be kept as the script it ran (see kScriptMark).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "apps/script/script_runner.h"
#include "fuzz/check.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/script_generator.h"

namespace tsrdesk::fuzz {
namespace {

const std::string& scratch_directory();

void remove_scratch_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_directory(), ignored);
}

// A directory for the files the scripts write (pictures), one for the whole process, since the
// scripts only ever write the same few names into it: made on first use, removed at exit.
const std::string& scratch_directory() {
    static const std::string dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tsrdesk-fuzz-XXXXXX").string();
        return mkdtemp(pattern.data()) ? pattern : std::string("/nonexistent");
    }();
    // Registered once the name is made, so that it runs while the name still lives.
    static const bool removed_at_exit = std::atexit(remove_scratch_directory) == 0;
    (void)removed_at_exit;
    return dir;
}

// An input that begins with this line is a script itself, run as it stands: a script that once
// found a fault is kept so, and stays the same whatever the generator becomes.
constexpr std::string_view kScriptMark = "-- tsrdesk fuzz script\n";

}  // namespace

void run_target(FuzzInput& in) {
    const auto unread = in.unread();
    const std::string_view bytes(reinterpret_cast<const char*>(unread.data()), unread.size());
    std::string source = "local dir = '" + scratch_directory() + "'\n";
    if (bytes.starts_with(kScriptMark))
        source += bytes.substr(kScriptMark.size());
    else
        source += generate_script(in);
    if (std::getenv("TSRDESK_FUZZ_SHOW_SCRIPT")) std::fprintf(stderr, "%s\n", source.c_str());
    std::ostringstream err;
    // Machine code the script points at may be any bytes: its runs are kept short.
    script::ScriptOptions options;
    options.code_time_limit_ms = 20;
    options.code_instruction_limit = 20'000;
    const int status = script::run_script_source(source, "=fuzz.lua", options, err);
    check(status == 0 || status == 1,
          "the script runner ended with status " + std::to_string(status) + ": " + err.str());
}

}  // namespace tsrdesk::fuzz
