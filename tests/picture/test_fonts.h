// Small PSF1 and PSF2 fonts written by the tests, so that the reader is checked against bytes
// whose meaning the test knows.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace tsrdesk::picture::testing {

// A bit pattern that differs between glyphs and between lines.
inline std::uint8_t pattern(int glyph, int line) {
    return static_cast<std::uint8_t>(glyph * 7 + line * 13 + 1);
}

struct TestFont {
    int glyphs = 256;
    int height = 16;
    std::function<std::uint8_t(int glyph, int line)> bits = pattern;
    // The characters of each glyph for the Unicode table; no table when empty.
    std::vector<std::vector<char32_t>> table;
};

inline std::vector<std::uint8_t> psf1_bytes(const TestFont& f) {
    std::vector<std::uint8_t> out{0x36, 0x04};
    out.push_back(
        static_cast<std::uint8_t>((f.glyphs == 512 ? 0x01 : 0) | (f.table.empty() ? 0 : 0x02)));
    out.push_back(static_cast<std::uint8_t>(f.height));
    for (int g = 0; g < f.glyphs; ++g)
        for (int y = 0; y < f.height; ++y)
            out.push_back(f.bits(g, y));
    for (const auto& chars : f.table) {
        for (const char32_t c : chars)
            out.insert(out.end(),
                       {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)});
        out.insert(out.end(), {0xFF, 0xFF});
    }
    return out;
}

inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline std::vector<std::uint8_t> psf2_bytes(const TestFont& f, std::uint32_t width = 8) {
    std::vector<std::uint8_t> out{0x72, 0xB5, 0x4A, 0x86};
    put_u32(out, 0);   // version
    put_u32(out, 32);  // header size
    put_u32(out, f.table.empty() ? 0 : 1);
    put_u32(out, static_cast<std::uint32_t>(f.glyphs));
    put_u32(out, static_cast<std::uint32_t>(f.height));  // bytes a glyph
    put_u32(out, static_cast<std::uint32_t>(f.height));
    put_u32(out, width);
    for (int g = 0; g < f.glyphs; ++g)
        for (int y = 0; y < f.height; ++y)
            out.push_back(f.bits(g, y));
    for (const auto& chars : f.table) {
        std::string utf8;
        for (const char32_t c : chars)
            platform::append_utf8(utf8, c);
        out.insert(out.end(), utf8.begin(), utf8.end());
        out.push_back(0xFF);
    }
    return out;
}

inline std::filesystem::path write_font(const std::string& name,
                                        const std::vector<std::uint8_t>& bytes,
                                        bool gzipped = false) {
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / name;
    if (gzipped) {
        gzFile file = gzopen(path.c_str(), "wb");
        gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
        gzclose(file);
    } else {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    return path;
}

}  // namespace tsrdesk::picture::testing
