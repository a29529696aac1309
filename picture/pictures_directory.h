// Where a person keeps pictures: the folder their XDG user directories name for them.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tsrdesk::picture {

// Looks up one variable of an environment; the process's own by default, a table in tests.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;
std::optional<std::string> process_environment(const std::string& name);

// XDG_PICTURES_DIR as the environment gives it (an absolute path), else as
// ${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs sets it ("$HOME/Path" or "/Path",
// shell-quoted), else the current directory. The result is absolute. A folder named there need
// not exist yet.
std::filesystem::path pictures_directory(const Environment& environment = process_environment);

}  // namespace tsrdesk::picture
