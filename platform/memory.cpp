// Bounds-safe access to the simulated 1 MiB memory.
#include "platform/memory.h"

namespace tsrdesk::platform {

std::vector<std::uint8_t> Memory::read_bytes(FarPtr at, std::size_t count) const {
    std::vector<std::uint8_t> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(read8(at.plus(static_cast<int>(i))));
    return out;
}

void Memory::write_bytes(FarPtr at, std::span<const std::uint8_t> data) {
    for (std::size_t i = 0; i < data.size(); ++i)
        write8(at.plus(static_cast<int>(i)), data[i]);
}

void Memory::fill(FarPtr at, std::size_t count, std::uint8_t value) {
    for (std::size_t i = 0; i < count; ++i)
        write8(at.plus(static_cast<int>(i)), value);
}

std::string Memory::read_string(FarPtr at, std::size_t max_length) const {
    std::string text;
    for (std::size_t i = 0; i < max_length; ++i) {
        const auto c = read8(at.plus(static_cast<int>(i)));
        if (c == 0) break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

void Memory::write_string(FarPtr at, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        write8(at.plus(static_cast<int>(i)), static_cast<std::uint8_t>(text[i]));
    write8(at.plus(static_cast<int>(text.size())), 0);
}

}  // namespace tsrdesk::platform
