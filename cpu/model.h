// Which processor the interpreter is: the 8086 family or the 80286 in real mode.
#pragma once

#include <cstdint>
#include <string_view>

namespace tsrdesk::cpu {

enum class Model : std::uint8_t {
    I8086,   // 16-bit bus
    I8088,   // the 8086 on an 8-bit bus: every word it moves costs four more clocks
    I80286,  // real mode
};

[[nodiscard]] constexpr std::string_view model_name(Model model) {
    switch (model) {
        case Model::I8086:
            return "8086";
        case Model::I8088:
            return "8088";
        case Model::I80286:
            return "286";
    }
    return "?";
}

}  // namespace tsrdesk::cpu
