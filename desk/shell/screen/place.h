// A place in the desk: the keys that work there (row 24) and its help (F1).
#pragma once

#include <span>
#include <string_view>

namespace tsrdesk::shell {

struct Place {
    // Pairs of a key and what it does, two blanks apart: "Enter Choose  Esc Back".
    std::string_view keys;
    std::string_view help_title;
    std::span<const std::string_view> help;
};

}  // namespace tsrdesk::shell
