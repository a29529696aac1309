// Key strings of scripts: plain characters are typed as themselves, "<Name>" is a named key,
// "<<" a literal "<".
#pragma once

#include <string_view>
#include <vector>

#include "platform/key_event.h"

namespace tsrdesk::script {

// Throws std::invalid_argument naming an unknown key or an unclosed "<".
std::vector<platform::KeyEvent> parse_keys(std::string_view text);

}  // namespace tsrdesk::script
