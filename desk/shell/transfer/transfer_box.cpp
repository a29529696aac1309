// Drawing the transfer's box and its progress bar.
#include "desk/shell/transfer/transfer_box.h"

#include <algorithm>

#include "desk/shell/calls/bios_calls.h"
#include "desk/shell/calls/sysserv_calls.h"
#include "desk/shell/calls/uiserv_calls.h"
#include "desk/shell/desk.h"
#include "desk/shell/dialogs/key_hook.h"
#include "desk/shell/screen/palette.h"
#include "desk/shell/screen/video.h"

namespace tsrdesk::shell {

namespace {

constexpr ScreenRect kBox{{7, 8}, {15, 71}};
constexpr int kTextColumn = 11;
constexpr std::size_t kTextWidth = 58;
constexpr int kSubjectRow = 9, kBarRow = 11, kStateRow = 13, kKeysRow = 14;
// Code page 437 has no ellipsis: three dots end a line that is cut to fit.
constexpr std::string_view kCutMark = "...";
constexpr std::uint8_t kDone = 0xDB, kToDo = 0xB0;  // full block, light shade

}  // namespace

std::string with_thousands(std::size_t n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

int seconds_left(std::uint32_t patience, std::uint32_t waited) {
    if (waited >= patience) return 0;
    return static_cast<int>(((patience - waited) * 65'536ull + 1'193'181ull) / 1'193'182ull);
}

TransferBox::TransferBox(Desk& desk, std::string_view title)
    : desk_(desk), saved_(desk.dialogs(), kBox), cursor_(cursor(desk.caller())) {
    const Video& video = desk_.video();
    video.clear(kBox, desk_.palette().dialog);
    draw_box(desk_.caller(), FrameStyle::Double, kBox);
    video.write(kBox.top(), kBox.left() + 2, " " + std::string(title) + " ",
                desk_.palette().dialog);
    // The box has no field to type in: no cursor blinks in it.
    cursor_shape_ = set_cursor_shape(desk_.caller(), 0);
    escape_notice_.emplace(desk_.timers(), [this] {
        if (stopping_shown_ || !desk_.keys().escape_waiting()) return;
        set_state("Stopping.", "");
        stopping_shown_ = true;
    });
}

void TransferBox::write_line(int row, std::string_view text) const {
    std::string line(text.substr(0, kTextWidth));
    if (text.size() > kTextWidth)
        line.replace(kTextWidth - kCutMark.size(), kCutMark.size(), kCutMark);
    line.resize(kTextWidth, ' ');
    desk_.video().write(row, kTextColumn, line, desk_.palette().dialog);
}

void TransferBox::set_subject(std::string_view text) const {
    const std::size_t end = text.find('\n');
    write_line(kSubjectRow, text.substr(0, end));
    write_line(kSubjectRow + 1, end == std::string_view::npos ? "" : text.substr(end + 1));
}

void TransferBox::set_progress(std::size_t done, std::size_t total) const {
    const std::size_t whole = std::max<std::size_t>(total, 1);
    const auto cells = static_cast<int>(std::min(done, whole) * kBarCells / whole);
    const Video& video = desk_.video();
    video.fill(kBarRow, kTextColumn, cells, kDone, desk_.palette().dialog);
    video.fill(kBarRow, kTextColumn + cells, kBarCells - cells, kToDo, desk_.palette().dialog);
    std::string percent = std::to_string(std::min(done, whole) * 100 / whole) + "%";
    percent.insert(0, 6 - std::min<std::size_t>(percent.size(), 6), ' ');
    video.write(kBarRow, kTextColumn + kBarCells, percent, desk_.palette().dialog);
}

void TransferBox::set_state(std::string_view text, std::string_view keys) {
    stopping_shown_ = false;
    write_line(kStateRow, text);
    write_line(kKeysRow, keys);
}

void TransferBox::close() {
    if (closed_) return;
    closed_ = true;
    escape_notice_.reset();
    saved_.restore();
    set_cursor_shape(desk_.caller(), cursor_shape_);
    set_cursor(desk_.caller(), cursor_);
}

}  // namespace tsrdesk::shell
