// Test helpers for pictures: decoding a PNG file with libpng, and a fixture that skips a test
// when the console-data font is not installed.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "picture/font_file.h"
#include "picture/indexed_image.h"

namespace tsrdesk::picture::testing {

struct DecodedPng {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // three bytes a pixel
    std::string error;              // empty when it decoded

    [[nodiscard]] Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x)) *
                              3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

inline DecodedPng decode_png(const std::filesystem::path& path) {
    DecodedPng out;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        out.error = image.message;
        return out;
    }
    image.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
        out.error = image.message;
        png_image_free(&image);
        return out;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    return out;
}

// A fixture for tests that draw with console-data's PC font: they skip, saying why, when the
// font is not installed.
class WithPcFont : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(kDefaultFontPath))
            GTEST_SKIP() << "the PC font " << kDefaultFontPath
                         << " is missing (Debian's console-data package installs it)";
    }
};

}  // namespace tsrdesk::picture::testing
