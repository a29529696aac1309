// Reading XDG_PICTURES_DIR from the user-dirs.dirs file, which is written to be sourced by a
// shell: lines of NAME="VALUE", comments after #, backslash escapes inside the quotes.
#include "picture/pictures_directory.h"

#include <cstdlib>
#include <sstream>
#include <string_view>

#include "files/open_file.h"

namespace tsrdesk::picture {

namespace {

constexpr std::string_view kPicturesKey = "XDG_PICTURES_DIR=";
constexpr std::string_view kHomeVariable = "$HOME";
// The file names a dozen folders; one far larger is not that file.
constexpr std::size_t kLargestUserDirsFile = 1 << 20;

std::optional<std::string> non_empty(const Environment& environment, const std::string& name) {
    auto value = environment(name);
    if (value && value->empty()) value.reset();
    return value;
}

std::optional<std::filesystem::path> user_dirs_file(const Environment& environment) {
    if (const auto config = non_empty(environment, "XDG_CONFIG_HOME");
        config && std::filesystem::path(*config).is_absolute())
        return std::filesystem::path(*config) / "user-dirs.dirs";
    if (const auto home = non_empty(environment, "HOME"))
        return std::filesystem::path(*home) / ".config" / "user-dirs.dirs";
    return std::nullopt;
}

// The value after NAME=, without its quotes and escapes.
std::string unquoted(std::string_view value) {
    std::string out;
    if (value.empty() || value.front() != '"') {
        const auto end = value.find_first_of(" \t#");
        return std::string(value.substr(0, end));
    }
    for (std::size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        out.push_back(value[i]);
    }
    return out;
}

// "$HOME/Path" or "/Path"; anything else is not a valid entry.
std::optional<std::filesystem::path> resolved(const std::string& value,
                                              const Environment& environment) {
    if (value.rfind(kHomeVariable, 0) == 0) {
        const std::string rest = value.substr(kHomeVariable.size());
        if (!rest.empty() && rest.front() != '/') return std::nullopt;  // $HOMEWORK, not $HOME
        const auto home = non_empty(environment, "HOME");
        if (!home) return std::nullopt;
        return std::filesystem::path(*home + rest).lexically_normal();
    }
    if (!value.empty() && value.front() == '/')
        return std::filesystem::path(value).lexically_normal();
    return std::nullopt;
}

std::optional<std::filesystem::path> configured(const Environment& environment) {
    const auto file_path = user_dirs_file(environment);
    if (!file_path) return std::nullopt;
    // Read without waiting on it: at that name a FIFO or a device would hold the desk's
    // screenshot key for ever. A file that cannot be read names no folder.
    std::optional<std::string> content;
    try {
        const files::OpenFile file = files::open_for_reading(*file_path);
        content = files::read_to_end(file.fd.get(), kLargestUserDirsFile);
    } catch (const files::OpenError&) {
    }
    if (!content) return std::nullopt;
    std::optional<std::filesystem::path> found;
    std::istringstream lines(*content);
    std::string line;
    while (std::getline(lines, line)) {
        std::string_view text = line;
        const auto start = text.find_first_not_of(" \t");
        if (start == std::string_view::npos) continue;
        text.remove_prefix(start);
        if (text.rfind(kPicturesKey, 0) != 0) continue;
        // A later assignment wins, as when the shell sources the file.
        if (auto path = resolved(unquoted(text.substr(kPicturesKey.size())), environment))
            found = std::move(path);
    }
    return found;
}

}  // namespace

std::optional<std::string> process_environment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

std::filesystem::path pictures_directory(const Environment& environment) {
    // A session that has sourced the file, or a person who sets the variable for one run,
    // has it in the environment: that value is the one meant.
    if (const auto given = non_empty(environment, "XDG_PICTURES_DIR");
        given && std::filesystem::path(*given).is_absolute())
        return std::filesystem::path(*given).lexically_normal();
    if (auto path = configured(environment)) return *path;
    return std::filesystem::current_path();
}

}  // namespace tsrdesk::picture
