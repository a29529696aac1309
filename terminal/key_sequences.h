// The meaning of one complete CSI or SS3 sequence a terminal sends for a key.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "terminal/term_key.h"

namespace tsrdesk::terminal {

struct SequenceMeaning {
    std::optional<TermKey> key;  // nullopt: a sequence that is not a key, ignored
    bool paste_start = false;    // CSI 200 ~
};

// CSI `params` `intermediates` `final`: the legacy forms (CSI A, CSI 1;5D, CSI 15;2~, rxvt's
// CSI 7^ and CSI a, the Linux console's CSI [A as "[" + final), xterm's modifyOtherKeys
// (CSI 27;mod;code~) and the kitty protocol's CSI code:shifted:base;mods:event;text u.
SequenceMeaning interpret_csi(std::string_view params, std::string_view intermediates, char final);

// SS3 `params` `final`: ESC O A .. and the keypad's application forms.
SequenceMeaning interpret_ss3(std::string_view params, char final);

}  // namespace tsrdesk::terminal
