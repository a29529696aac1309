// Bounds-safe access to the simulated 1 MiB memory.
#include "platform/memory.h"

namespace tsrdesk::platform {

std::uint16_t Memory::read16(FarPtr at) const {
    return static_cast<std::uint16_t>(read8(at) | (read8(at.plus(1)) << 8));
}

std::uint32_t Memory::read32(FarPtr at) const {
    return read16(at) | (static_cast<std::uint32_t>(read16(at.plus(2))) << 16);
}

void Memory::write16(FarPtr at, std::uint16_t v) {
    write8(at, static_cast<std::uint8_t>(v));
    write8(at.plus(1), static_cast<std::uint8_t>(v >> 8));
}

void Memory::write32(FarPtr at, std::uint32_t v) {
    write16(at, static_cast<std::uint16_t>(v));
    write16(at.plus(2), static_cast<std::uint16_t>(v >> 16));
}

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
