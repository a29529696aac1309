// INT 10h: video modes, pages, cursor, character output and scrolling.
#include <algorithm>

#include "platform/bda.h"
#include "platform/bios.h"
#include "platform/machine.h"

namespace tsrdesk::platform::bios {

namespace {

constexpr std::uint16_t kBellDivisor = 0x0533;
constexpr PitClocks kBellLength{kPitHz / 2};

// The text layout the BIOS data area describes now.
struct TextLayout {
    Memory* memory;
    const VideoModeInfo& mode;
    std::uint16_t columns;
    std::uint16_t rows;
    std::uint16_t page_size;

    explicit TextLayout(Machine& m)
        : memory(&m.memory()),
          mode(video_mode_info(data_area().get(bda::kVideoMode))),
          columns(std::max<std::uint16_t>(1, data_area().get(bda::kColumns))),
          rows(static_cast<std::uint16_t>(data_area().get(bda::kRowsMinusOne) + 1)),
          page_size(data_area().get(bda::kPageSize)) {}

    // The BIOS data area, made afresh at each use so that its fixed segment folds into the
    // addresses.
    [[nodiscard]] SegmentView data_area() const { return SegmentView{*memory, bda::kSegment}; }

    [[nodiscard]] FarPtr cell(int page, int row, int column) const {
        const auto offset =
            static_cast<std::uint16_t>((page & 7) * page_size + (row * columns + column) * 2);
        return FarPtr{mode.segment, offset};
    }
    [[nodiscard]] std::uint8_t active_page() const { return data_area().get(bda::kActivePage); }
    [[nodiscard]] std::uint16_t cursor(int page) const {
        return data_area().get(bda::cursor_position(page));
    }
};

void write_crtc_word(Machine& m, std::uint8_t high_index, std::uint16_t value) {
    m.out8_crtc_pair(m.segment(bda::kSegment).get(bda::kCrtcBase), high_index, value);
}

// The CRTC shows the active page's cursor; call after the cursor or the page changed. `t` is
// the layout as it stands now.
void sync_hardware_cursor(Machine& m, const TextLayout& t, std::uint16_t pos) {
    const int row = pos >> 8, column = pos & 0xFF;
    const auto address = static_cast<std::uint16_t>(t.data_area().get(bda::kPageStart) / 2 +
                                                    row * t.columns + column);
    write_crtc_word(m, VideoCard::kCursorHigh, address);
}

void sync_hardware_cursor(Machine& m, const TextLayout& t) {
    sync_hardware_cursor(m, t, t.cursor(t.active_page()));
}

void sync_hardware_cursor(Machine& m) {
    sync_hardware_cursor(m, TextLayout(m));
}

void set_cursor(Machine& m, const TextLayout& t, int page, int row, int column) {
    const std::uint16_t pos =
        Registers::word(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column));
    t.data_area().set(bda::cursor_position(page), pos);
    if ((page & 7) == t.active_page()) sync_hardware_cursor(m, t, pos);
}

void set_shape(Machine& m, std::uint16_t shape) {
    m.segment(bda::kSegment).set(bda::kCursorShape, shape);
    write_crtc_word(m, VideoCard::kCursorStart, shape);
}

void select_page(Machine& m, const TextLayout& t, std::uint8_t page) {
    if (page >= t.mode.pages) return;
    t.data_area().set(bda::kActivePage, page);
    const auto start = static_cast<std::uint16_t>(page * t.page_size);
    t.data_area().set(bda::kPageStart, start);
    write_crtc_word(m, VideoCard::kStartHigh, static_cast<std::uint16_t>(start / 2));
    // The start address went out through ports, where interrupts may have changed the BIOS
    // data area: the cursor is placed from the layout as it is now.
    sync_hardware_cursor(m);
}

// Copies `cells` cells from one row of the window to another, left to right.
void copy_cells(Memory& mem, FarPtr from, FarPtr to, int cells) {
    const auto bytes = static_cast<std::size_t>(cells) * 2;
    // Rows lie apart in any sane layout, and then a block copy is the same as the cell loop;
    // a layout poked into the BIOS data area can make them overlap or wrap, and then the
    // cells go one at a time as they always did.
    const std::uint32_t source = from.linear().value, target = to.linear().value;
    const bool apart = source + bytes <= target || target + bytes <= source;
    if (apart && from.offset + bytes <= 0x10000 && to.offset + bytes <= 0x10000 &&
        source + bytes <= kMemorySize && target + bytes <= kMemorySize) {
        mem.copy(from, to, bytes);
        return;
    }
    for (int c = 0; c < cells; ++c)
        mem.write16(to.plus(2 * c), mem.read16(from.plus(2 * c)));
}

// Scrolls rows top to bottom of a page, the whole width of the screen, by `lines` (1 to the
// height): rows as wide as the screen follow each other in memory, so the kept rows move in
// one block copy and the new ones are one fill. The result is what the row by row copy gives.
// Returns false, doing nothing, when the block would wrap at the segment's end or at 1 MiB.
bool scroll_whole_rows(Memory& mem, const TextLayout& t, int page, int lines, bool up,
                       std::uint16_t blank, int top, int bottom) {
    const int height = bottom - top + 1;
    const auto row_cells = static_cast<std::size_t>(t.columns);
    const auto kept = static_cast<std::size_t>(height - lines) * row_cells;
    const FarPtr window = t.cell(page, top, 0);
    const std::size_t window_bytes = static_cast<std::size_t>(height) * row_cells * 2;
    if (window.offset + window_bytes > 0x10000 ||
        window.linear().value + window_bytes > kMemorySize)
        return false;
    const FarPtr lower = t.cell(page, top + lines, 0);
    if (kept != 0) mem.copy(up ? lower : window, up ? window : lower, kept * 2);
    const FarPtr fresh = up ? t.cell(page, bottom - lines + 1, 0) : window;
    mem.fill_words(fresh, static_cast<std::size_t>(lines) * row_cells, blank);
    return true;
}

// Scrolls the window (top, left)-(bottom, right) of a page up (or down) by `lines`; 0 or more
// than the window's height blanks it. New lines are spaces in `attribute`.
void scroll_window(Machine& m, const TextLayout& t, int page, int lines, bool up,
                   std::uint8_t attribute, int top, int left, int bottom, int right) {
    if (!t.mode.text) return;
    bottom = std::min(bottom, t.rows - 1);
    right = std::min(right, t.columns - 1);
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    const int cells = right - left + 1;
    if (lines == 0 || lines > height) lines = height;
    Memory& mem = m.memory();
    const auto blank = static_cast<std::uint16_t>((attribute << 8) | ' ');
    if (left == 0 && cells == t.columns &&
        scroll_whole_rows(mem, t, page, lines, up, blank, top, bottom))
        return;
    for (int i = 0; i < height; ++i) {
        const int row = up ? top + i : bottom - i;
        const int source = up ? row + lines : row - lines;
        const bool from_window = up ? source <= bottom : source >= top;
        if (from_window) {
            copy_cells(mem, t.cell(page, source, left), t.cell(page, row, left), cells);
        } else {
            const FarPtr to = t.cell(page, row, left);
            for (int c = 0; c < cells; ++c)
                mem.write16(to.plus(2 * c), blank);
        }
    }
}

void write_copies(Machine& m, const Registers& r, bool with_attribute) {
    const TextLayout t(m);
    if (!t.mode.text) return;
    const std::uint16_t pos = t.cursor(r.bh());
    FarPtr at = t.cell(r.bh(), pos >> 8, pos & 0xFF);
    // Copies past the end of the row go on in the next row, and past the bottom into the
    // memory after the screen; nothing scrolls.
    for (std::uint16_t i = 0; i < r.cx; ++i, at = at.plus(2)) {
        m.memory().write8(at, r.al());
        if (with_attribute) m.memory().write8(at.plus(1), r.bl());
    }
}

void teletype(Machine& m, const TextLayout& t, std::uint8_t ch) {
    const int page = t.active_page();
    const std::uint16_t pos = t.cursor(page);
    int row = pos >> 8, column = pos & 0xFF;
    switch (ch) {
        case 0x07:
            beep(m, kBellDivisor, kBellLength);
            return;
        case 0x08:
            if (column > 0) --column;
            break;
        case 0x0D:
            column = 0;
            break;
        case 0x0A:
            ++row;
            break;
        default:
            if (t.mode.text) m.memory().write8(t.cell(page, row, column), ch);
            if (++column >= t.columns) {
                column = 0;
                ++row;
            }
            break;
    }
    // Only a step from the last row scrolls: a cursor parked below the screen stays put.
    if (row == t.rows) {
        row = t.rows - 1;
        const std::uint8_t attribute =
            t.mode.text ? m.memory().read8(t.cell(page, row, column).plus(1)) : 0;
        scroll_window(m, t, page, 1, true, attribute, 0, 0, t.rows - 1, t.columns - 1);
    }
    set_cursor(m, t, page, row, column);
}

}  // namespace

void set_video_mode(Machine& m, std::uint8_t requested) {
    const std::uint8_t mode = requested & 0x7F;
    const VideoModeInfo info = video_mode_info(mode);
    const SegmentView bda = m.segment(bda::kSegment);
    bda.set(bda::kVideoMode, mode);
    bda.set(bda::kColumns, info.columns);
    bda.set(bda::kPageSize, info.page_size);
    bda.set(bda::kPageStart, std::uint16_t{0});
    for (int page = 0; page < 8; ++page)
        bda.set(bda::cursor_position(page), std::uint16_t{0});
    bda.set(bda::kActivePage, std::uint8_t{0});
    bda.set(bda::kCrtcBase, static_cast<std::uint16_t>(info.monochrome ? 0x3B4 : 0x3D4));
    bda.set(bda::kRowsMinusOne, static_cast<std::uint8_t>(info.rows - 1));
    bda.set(
        bda::kVideoModeOptions,
        static_cast<std::uint8_t>((bda.get(bda::kVideoModeOptions) & 0x7F) | (requested & 0x80)));
    m.video().set_mode(mode);
    write_crtc_word(m, VideoCard::kStartHigh, 0);
    set_shape(m, info.monochrome ? 0x0B0C : 0x0607);
    sync_hardware_cursor(m);
    if (info.text && (requested & 0x80) == 0) {
        const std::size_t cells = static_cast<std::size_t>(info.pages) * info.page_size / 2;
        for (std::size_t i = 0; i < cells; ++i)
            m.memory().write16(FarPtr{info.segment, static_cast<std::uint16_t>(i * 2)}, 0x0720);
    }
}

// INT 10h. AH=00h set mode AL; 01h cursor shape CH/CL; 02h cursor DH/DL of page BH; 03h read
// cursor: DX position, CX shape; 05h select page AL; 06h/07h scroll window CH,CL-DH,DL by AL
// lines, new lines in attribute BH; 08h read AL character, AH attribute at the cursor of page
// BH; 09h/0Ah write AL (with attribute BL for 09h) CX times from the cursor of page BH without
// moving it; 0Eh teletype AL on the active page; 0Fh AL = mode, AH = columns, BH = page.
// Every register not named as a result is kept.
void video_service(Machine& m, Registers& r) {
    r.set_flag(Flag::Interrupt, true);
    m.elapse(m.profile().bios_call);
    const TextLayout t(m);
    switch (r.ah()) {
        case 0x00:
            set_video_mode(m, r.al());
            break;
        case 0x01:
            set_shape(m, r.cx);
            break;
        case 0x02:
            set_cursor(m, t, r.bh() & 7, r.dh(), r.dl());
            break;
        case 0x03:
            r.dx = t.cursor(r.bh() & 7);
            r.cx = t.data_area().get(bda::kCursorShape);
            break;
        case 0x05:
            select_page(m, t, r.al());
            break;
        case 0x06:
        case 0x07:
            scroll_window(m, t, t.active_page(), r.al(), r.ah() == 0x06, r.bh(), r.ch(), r.cl(),
                          r.dh(), r.dl());
            break;
        case 0x08: {
            if (!t.mode.text) break;
            const std::uint16_t pos = t.cursor(r.bh() & 7);
            const FarPtr at = t.cell(r.bh(), pos >> 8, pos & 0xFF);
            r.ax = Registers::word(m.memory().read8(at.plus(1)), m.memory().read8(at));
            break;
        }
        case 0x09:
            write_copies(m, r, true);
            break;
        case 0x0A:
            write_copies(m, r, false);
            break;
        case 0x0E:
            teletype(m, t, r.al());
            break;
        case 0x0F:
            r.set_al(static_cast<std::uint8_t>(t.data_area().get(bda::kVideoMode) |
                                               (t.data_area().get(bda::kVideoModeOptions) & 0x80)));
            r.set_ah(static_cast<std::uint8_t>(t.columns));
            r.set_bh(t.active_page());
            break;
        default:
            break;
    }
}

}  // namespace tsrdesk::platform::bios
