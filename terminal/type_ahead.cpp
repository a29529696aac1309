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

std::string keys(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " key" : " keys");
}

}  // namespace

std::string LeftOut::notice() const {
    std::string text;
    if (over_limit > 0) text = keys(over_limit) + " left out, typed faster than the PC takes them";
    if (before_own > 0) {
        if (!text.empty()) text += "; ";
        text += keys(before_own) + " still to type left out, so that the key pressed goes first";
    }
    return text.empty() ? text : "keys: " + text;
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
