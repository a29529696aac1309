// The bounded queue of typed keys and the host's keys that jump it.
#include "terminal/type_ahead.h"

#include <algorithm>

namespace tsrdesk::terminal {

namespace {

bool is_own_key(const KeyInput& key, const TypeAheadRules& rules) {
    if (key.events.size() != 1 || key.events[0].kind != platform::KeyEvent::Kind::Stroke)
        return false;
    return std::find(rules.own_keys.begin(), rules.own_keys.end(), key.events[0].code) !=
           rules.own_keys.end();
}

}  // namespace

// Short enough for the row under the PC's screen.
std::string LeftOut::notice() const {
    if (over_limit > 0 && before_own > 0)
        return "keys: " + std::to_string(over_limit + before_own) + " left out (" +
               std::to_string(over_limit) + " typed too fast, " + std::to_string(before_own) +
               " passed by the key pressed)";
    if (over_limit > 0)
        return "keys: " + std::to_string(over_limit) +
               " left out, typed faster than the PC takes them";
    if (before_own > 0)
        return "keys: " + std::to_string(before_own) +
               " waiting left out, passed by the key pressed";
    return {};
}

void type_key(platform::Keyboard& keyboard, const KeyInput& key, const TypeAheadRules& rules,
              LeftOut& left_out) {
    if (is_own_key(key, rules)) {
        left_out.before_own += keyboard.drop_typed();
    } else if (keyboard.typed_waiting() + key.events.size() > rules.limit) {
        ++left_out.over_limit;
        return;
    }
    keyboard.type(key.events);
}

std::size_t type_paste(platform::Keyboard& keyboard, std::string_view cp437,
                       const TypeAheadRules& rules) {
    const std::size_t waiting = keyboard.typed_waiting();
    const std::size_t room = waiting < rules.limit ? rules.limit - waiting : 0;
    const std::string_view typed = cp437.substr(0, room);
    if (!typed.empty()) keyboard.type(platform::strokes_for_text(typed));
    return cp437.size() - typed.size();
}

}  // namespace tsrdesk::terminal
