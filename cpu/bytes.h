// Little-endian words in host memory, as the PC stores them: one move on a little-endian host.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace tsrdesk::cpu {

// A little-endian word of sizeof(Word) bytes: the first byte in the low byte.
template <typename Word>
inline Word load_le(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        Word v;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        Word v = 0;
        for (int i = static_cast<int>(sizeof(Word)) - 1; i >= 0; --i)
            v = static_cast<Word>((v << 8) | p[i]);
        return v;
    }
}

inline std::uint16_t load_le16(const std::uint8_t* p) {
    return load_le<std::uint16_t>(p);
}

// Eight bytes as one word, as an instruction's bytes are fetched.
inline std::uint64_t load_le64(const std::uint8_t* p) {
    return load_le<std::uint64_t>(p);
}

inline void store_le16(std::uint8_t* p, std::uint16_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, 2);
    } else {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
    }
}

}  // namespace tsrdesk::cpu
