// Runs a Lua script against simulated machines, headless.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace tsrdesk::script {

// What Lua may allocate for one script unless told otherwise: 1 GiB, far more than any script
// of machines needs, and far less than a host has, so that a script that grows without end
// fails with Lua's "not enough memory" instead of taking the host down.
inline constexpr std::size_t kDefaultLuaMemoryMiB = 1024;

// How long one run of machine code from a script (m:call, m:int, m:step) may go on without
// returning, in virtual time, unless told otherwise: an hour, as a key wait's limit.
inline constexpr std::int64_t kDefaultCodeSeconds = 3600;

struct ScriptOptions {
    bool trace = false;  // every interrupt call with its registers, on `err`
    std::size_t lua_memory_mib = kDefaultLuaMemoryMiB;  // the limit of the Lua state's memory
    // The limits of one run of machine code: virtual milliseconds and instructions (0: none).
    std::int64_t code_time_limit_ms = kDefaultCodeSeconds * 1000;
    std::uint64_t code_instruction_limit = 0;
};

// Runs the file at `path` with `args` in the global table `arg` (arg[0] = path). Returns 0
// when the script ends, 1 when it raised an error (written to `err` with the place, the
// traceback and the virtual time) or ran out of the memory its options allow.
int run_script(const std::string& path, const std::vector<std::string>& args,
               const ScriptOptions& options, std::ostream& err);

// The same for a chunk of Lua source, named `chunk_name` in messages.
int run_script_source(const std::string& source, const std::string& chunk_name,
                      const ScriptOptions& options, std::ostream& err);

}  // namespace tsrdesk::script
