// Pieces of physical lines for libical, with their line numbers.
#include "desk/calendar/chunk_source.h"

#include <algorithm>
#include <cstring>

namespace tsrdesk::calendar {

ChunkSource::ChunkSource(std::string_view text) : text_(text) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") position_ = 3;
    next_lf_ = text_.find('\n', position_);
    next_cr_ = text_.find('\r', position_);
}

char* ChunkSource::next(char* out, std::size_t size, void* source) {
    return static_cast<ChunkSource*>(source)->fill(out, size);
}

std::size_t ChunkSource::next_line_end(bool& lone_cr) {
    if (next_lf_ != std::string_view::npos && next_lf_ < position_)
        next_lf_ = text_.find('\n', position_);
    lone_cr = false;
    if (next_lf_ != std::string_view::npos) return next_lf_;
    if (next_cr_ != std::string_view::npos && next_cr_ < position_)
        next_cr_ = text_.find('\r', position_);
    lone_cr = next_cr_ != std::string_view::npos;
    return next_cr_;
}

char* ChunkSource::fill(char* out, std::size_t size) {
    if (size == 0) return nullptr;
    out[0] = '\0';
    if (exhausted() || size < 2) return nullptr;
    bool lone_cr = false;
    const std::size_t end = next_line_end(lone_cr);
    const std::size_t line_length =
        end == std::string_view::npos ? text_.size() - position_ : end + 1 - position_;
    const std::size_t n = std::min(line_length, size - 1);
    std::memcpy(out, text_.data() + position_, n);
    const bool ends_line = end != std::string_view::npos && n == line_length;
    if (ends_line && lone_cr) out[n - 1] = '\n';
    out[n] = '\0';
    last_piece_line_ = line_;
    position_ += n;
    if (ends_line) ++line_;
    return out;
}

}  // namespace tsrdesk::calendar
