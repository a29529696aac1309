// PNG encoding of a palette picture through libpng.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/indexed_image.h"

namespace tsrdesk::picture {

// The bytes of a colour-mapped PNG of `image` (at most 256 palette entries). Throws
// PictureError with libpng's reason when it cannot be encoded.
std::vector<std::uint8_t> encode_png(const IndexedImage& image);

}  // namespace tsrdesk::picture
