// Runs a Lua script against simulated machines, headless.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tsrdesk::script {

struct ScriptOptions {
    bool trace = false;  // every interrupt call with its registers, on `err`
};

// Runs the file at `path` with `args` in the global table `arg` (arg[0] = path). Returns 0
// when the script ends, 1 when it raised an error (written to `err` with the place, the
// traceback and the virtual time).
int run_script(const std::string& path, const std::vector<std::string>& args,
               const ScriptOptions& options, std::ostream& err);

// The same for a chunk of Lua source, named `chunk_name` in messages.
int run_script_source(const std::string& source, const std::string& chunk_name,
                      const ScriptOptions& options, std::ostream& err);

}  // namespace tsrdesk::script
