// Direct text video memory writes of the desk.
#include "desk/shell/screen/video.h"

namespace tsrdesk::shell {

void Video::write(int row, int column, std::string_view text, std::uint8_t attribute) const {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int c = column + static_cast<int>(i);
        if (!on_screen(row, c)) continue;
        memory_->write8(cell(row, c), static_cast<std::uint8_t>(text[i]));
        memory_->write8(cell(row, c).plus(1), attribute);
    }
}

void Video::fill(int row, int column, int count, std::uint8_t ch, std::uint8_t attribute) const {
    for (int c = column; c < column + count; ++c) {
        if (!on_screen(row, c)) continue;
        memory_->write8(cell(row, c), ch);
        memory_->write8(cell(row, c).plus(1), attribute);
    }
}

void Video::paint(int row, int column, int count, std::uint8_t attribute) const {
    for (int c = column; c < column + count; ++c)
        if (on_screen(row, c)) memory_->write8(cell(row, c).plus(1), attribute);
}

void Video::paint(common::ScreenRect rect, std::uint8_t attribute) const {
    for (int row = rect.top(); row <= rect.bottom(); ++row)
        paint(row, rect.left(), rect.right() - rect.left() + 1, attribute);
}

void Video::clear(common::ScreenRect rect, std::uint8_t attribute) const {
    for (int row = rect.top(); row <= rect.bottom(); ++row)
        fill(row, rect.left(), rect.right() - rect.left() + 1, ' ', attribute);
}

std::uint8_t Video::character(int row, int column) const {
    return on_screen(row, column) ? memory_->read8(cell(row, column)) : 0x20;
}

std::uint8_t Video::attribute(int row, int column) const {
    return on_screen(row, column) ? memory_->read8(cell(row, column).plus(1)) : 0x07;
}

std::string Video::attributes(common::ScreenRect rect) const {
    std::string out;
    for (int row = rect.top(); row <= rect.bottom(); ++row)
        for (int c = rect.left(); c <= rect.right(); ++c)
            out.push_back(static_cast<char>(attribute(row, c)));
    return out;
}

void Video::set_attributes(common::ScreenRect rect, std::string_view attributes) const {
    std::size_t i = 0;
    for (int row = rect.top(); row <= rect.bottom(); ++row)
        for (int c = rect.left(); c <= rect.right() && i < attributes.size(); ++c, ++i)
            paint(row, c, 1, static_cast<std::uint8_t>(attributes[i]));
}

}  // namespace tsrdesk::shell
