// The error every picture operation throws: a font that cannot be used, a file that cannot be
// written, a screen that cannot be drawn. The message names the file and the reason.
#pragma once

#include <stdexcept>
#include <string>

namespace tsrdesk::picture {

class PictureError : public std::runtime_error {
  public:
    explicit PictureError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace tsrdesk::picture
