// libpng's simplified write interface: it keeps its error handling (setjmp) to itself, so no
// C++ frame is ever jumped over.
#include "picture/png_encoder.h"

#include <png.h>

#include <cstring>
#include <memory>
#include <string>

#include "picture/picture_error.h"

namespace tsrdesk::picture {

namespace {

struct ImageFree {
    png_image* image;
    ~ImageFree() { png_image_free(image); }
};

}  // namespace

std::vector<std::uint8_t> encode_png(const IndexedImage& image) {
    if (image.palette.empty() || image.palette.size() > 256)
        throw PictureError("a PNG palette holds 1 to 256 colours, not " +
                           std::to_string(image.palette.size()));
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        throw PictureError("cannot encode the PNG: a picture of " + std::to_string(image.width) +
                           "x" + std::to_string(image.height) + " pixels holds " +
                           std::to_string(image.pixels.size()));
    std::vector<std::uint8_t> colour_map;
    colour_map.reserve(image.palette.size() * 3);
    for (const Rgb& c : image.palette)
        colour_map.insert(colour_map.end(), {c.red, c.green, c.blue});

    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB_COLORMAP;
    png.colormap_entries = static_cast<png_uint_32>(image.palette.size());
    const ImageFree release{&png};

    // One pass into a buffer large enough for the worst case, rather than a sizing pass first;
    // the buffer is left uninitialised, as libpng overwrites what it uses.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    if (!png_image_write_to_memory(&png, buffer.get(), &size, 0, image.pixels.data(), 0,
                                   colour_map.data()))
        throw PictureError(std::string("cannot encode the PNG: ") + png.message);
    return std::vector<std::uint8_t>(buffer.get(), buffer.get() + size);
}

}  // namespace tsrdesk::picture
