// A rectangle of the screen compared whole with the picture a test expects: its characters as
// rows of UTF-8 text and, where they matter, its attributes as rows of letters from a legend,
// so that one stray cell anywhere in the rectangle fails the test. A failure shows the two
// pictures as a diff, row by row with a mark under each cell that differs, and the picture
// shown written as the test would write it.
//
//     EXPECT_TRUE(shows(screen, {2, 0, 3, 27}, {"╔ 91/06/03 09:01 Desk 01 ╗", ...}));
//     EXPECT_TRUE(shows(screen, {3, 0, 1, 27}, {"║ Standup ..."}, {"wrrrrrrrrrrrrrrrrw"},
//                       {{'w', 0x4F}, {'r', 0x70}}));
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/screen.h"

namespace tsrdesk::support {

// `rows` rows of the screen from `top`, `columns` cells of each from `left`; 0 columns reach
// the right edge.
struct Region {
    int top = 0;
    int left = 0;
    int rows = 1;
    int columns = 0;
};

// Whole rows of the screen from `top`.
constexpr Region whole_rows(int top, int count = 1) {
    return {top, 0, count, 0};
}

// The letter an attribute has in a picture of attributes.
struct Shade {
    char letter;
    std::uint8_t attribute;
};
using Legend = std::vector<Shade>;

using Picture = std::vector<std::string>;

namespace region_detail {

// A row of a picture split into its cells: one UTF-8 character each (a malformed byte alone).
inline std::vector<std::string> split_cells(std::string_view row) {
    std::vector<std::string> cells;
    while (!row.empty()) {
        const auto decoded = platform::decode_utf8(row);
        const std::size_t length = decoded ? decoded->length : 1;
        cells.emplace_back(row.substr(0, length));
        row.remove_prefix(length);
    }
    return cells;
}

// The region on this screen, its columns resolved; nothing when it does not lie on it.
inline std::optional<Region> resolve(const platform::Screen& screen, Region region) {
    if (region.columns <= 0) region.columns = screen.columns() - region.left;
    if (region.top < 0 || region.left < 0 || region.rows < 1 || region.columns < 1 ||
        region.top + region.rows > screen.rows() || region.left + region.columns > screen.columns())
        return std::nullopt;
    return region;
}

inline std::string describe(const Region& r) {
    std::ostringstream s;
    s << (r.rows == 1 ? "row " : "rows ") << r.top;
    if (r.rows > 1) s << " to " << r.top + r.rows - 1;
    s << ", columns " << r.left << " to " << r.left + r.columns - 1;
    return s.str();
}

inline std::string hex(std::uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[byte >> 4], kDigits[byte & 0x0F], 'h'};
}

inline std::string joined(const std::vector<std::string>& cells) {
    std::string row;
    for (const auto& cell : cells)
        row += cell;
    return row;
}

// Rows of cells as the picture a test writes them: quoted, each without the cells at its end
// that the comparison fills in (blanks after text; repeats of the last letter of attributes).
inline std::string as_written(const std::vector<std::vector<std::string>>& rows, bool text) {
    std::string out = "    {";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::string> cells = rows[i];
        if (text) {
            while (!cells.empty() && cells.back() == " ")
                cells.pop_back();
        } else {
            while (cells.size() > 1 && cells[cells.size() - 2] == cells.back())
                cells.pop_back();
        }
        std::string quoted;
        for (const char c : joined(cells)) {
            if (c == '"' || c == '\\') quoted.push_back('\\');
            quoted.push_back(c);
        }
        out += (i ? ",\n     \"" : "\"") + quoted + "\"";
    }
    return out + "}\n";
}

// The cells a picture asks for in `region`, each row filled to the region's width: text rows
// with blanks, attribute rows with their own last letter. A picture that cannot be one of the
// region (rows too many or too few, a row too wide, an empty row of attributes) is told in
// `problem`.
inline std::vector<std::vector<std::string>> wanted_cells(const Region& region,
                                                          const std::string& what,
                                                          const Picture& want, bool text,
                                                          std::string& problem) {
    std::vector<std::vector<std::string>> rows;
    if (want.size() != static_cast<std::size_t>(region.rows)) {
        problem = "the picture of " + what + " has " + std::to_string(want.size()) +
                  " rows for a region of " + std::to_string(region.rows) + " (" + describe(region) +
                  ")\n";
        return rows;
    }
    const auto width = static_cast<std::size_t>(region.columns);
    for (std::size_t i = 0; i < want.size(); ++i) {
        std::vector<std::string> cells = split_cells(want[i]);
        if (cells.size() > width || (!text && cells.empty())) {
            problem = "row " + std::to_string(i) + " of the picture of " + what + " is " +
                      (cells.empty() ? "empty" : "wider than the region") + " (" +
                      describe(region) + "): \"" + want[i] + "\"\n";
            return {};
        }
        const std::string fill = text ? " " : cells.back();
        cells.resize(width, fill);
        rows.push_back(std::move(cells));
    }
    return rows;
}

// The diff of a picture wanted and the one shown, "" when they are the same.
inline std::string diff(const Region& region, const std::string& heading,
                        const std::vector<std::vector<std::string>>& wanted,
                        const std::vector<std::vector<std::string>>& shown, bool text) {
    if (wanted == shown) return "";
    std::ostringstream s;
    s << heading << ":\n";
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const int row = region.top + static_cast<int>(i);
        const auto label = [&](char sign) {
            std::ostringstream l;
            l << "  " << sign << ' ' << (row < 10 ? " " : "") << row << " |";
            return l.str();
        };
        if (wanted[i] == shown[i]) {
            s << label(' ') << joined(shown[i]) << "|\n";
            continue;
        }
        s << label('-') << joined(wanted[i]) << "|\n" << label('+') << joined(shown[i]) << "|\n";
        std::string marks(label(' ').size() - 1, ' ');
        marks += '|';
        for (std::size_t c = 0; c < shown[i].size(); ++c)
            marks += wanted[i][c] == shown[i][c] ? ' ' : '^';
        while (marks.back() == ' ')
            marks.pop_back();
        s << marks << '\n';
    }
    s << "Shown, as the test would write it:\n" << as_written(shown, text);
    return s.str();
}

inline std::vector<std::vector<std::string>> cells_of(const Picture& rows) {
    std::vector<std::vector<std::string>> cells;
    for (const auto& row : rows)
        cells.push_back(split_cells(row));
    return cells;
}

}  // namespace region_detail

// The cells a row of a picture takes: one for each UTF-8 character.
inline std::size_t cells_in(std::string_view row) {
    return region_detail::split_cells(row).size();
}

// `picture` inside a margin of one `fill` on every side, its rows filled with it to the width
// of the widest: the picture of a region one cell larger each way.
inline Picture with_margin(const Picture& picture, char fill) {
    std::size_t width = 0;
    for (const auto& row : picture)
        width = std::max(width, cells_in(row));
    Picture out{std::string(width + 2, fill)};
    for (const auto& row : picture)
        out.push_back(fill + row + std::string(width + 1 - cells_in(row), fill));
    out.emplace_back(width + 2, fill);
    return out;
}

// The characters of `region`, each row as UTF-8 with its blanks kept (00h shows as a blank).
inline Picture characters(const platform::Screen& screen, Region region) {
    Picture rows;
    const auto r = region_detail::resolve(screen, region);
    if (!r) return rows;
    for (int row = r->top; row < r->top + r->rows; ++row)
        rows.push_back(platform::cp437_to_utf8(screen.row_bytes(row).substr(
            static_cast<std::size_t>(r->left), static_cast<std::size_t>(r->columns))));
    return rows;
}

// The attributes of `region`, each cell as its letter in `legend`, '?' for one it lacks.
inline Picture attributes(const platform::Screen& screen, Region region, const Legend& legend) {
    Picture rows;
    const auto r = region_detail::resolve(screen, region);
    if (!r) return rows;
    for (int row = r->top; row < r->top + r->rows; ++row) {
        std::string letters;
        for (int column = r->left; column < r->left + r->columns; ++column) {
            char letter = '?';
            for (const Shade& shade : legend)
                if (shade.attribute == screen.cell(row, column).attribute) letter = shade.letter;
            letters.push_back(letter);
        }
        rows.push_back(letters);
    }
    return rows;
}

namespace region_detail {

inline std::string text_diff(const platform::Screen& screen, const Region& r, const Picture& want) {
    std::string problem;
    const auto wanted = wanted_cells(r, "characters", want, true, problem);
    if (!problem.empty())
        return problem + "Shown:\n" + as_written(cells_of(characters(screen, r)), true);
    return diff(r,
                "The characters of " + describe(r) +
                    " differ from the picture (- expected, + shown, ^ the cells that differ)",
                wanted, cells_of(characters(screen, r)), true);
}

inline std::string attribute_diff(const platform::Screen& screen, const Region& r,
                                  const Picture& want, const Legend& legend) {
    std::string problem;
    const auto wanted = wanted_cells(r, "attributes", want, false, problem);
    if (!problem.empty())
        return problem + "Shown:\n" + as_written(cells_of(attributes(screen, r, legend)), false);
    std::string keys;
    for (const Shade& shade : legend)
        keys += std::string(1, shade.letter) + " = " + hex(shade.attribute) + ", ";
    const auto in_legend = [&](const std::string& cell) {
        for (const Shade& shade : legend)
            if (cell == std::string(1, shade.letter)) return true;
        return false;
    };
    for (const auto& row : wanted)
        for (const auto& cell : row)
            if (!in_legend(cell))
                return "the picture of attributes has the letter \"" + cell +
                       "\", which the legend lacks (" + keys + "? = any other)\n";
    const auto shown = cells_of(attributes(screen, r, legend));
    std::string text =
        diff(r,
             "The attributes of " + describe(r) + " differ from the picture (" + keys +
                 "? = any other; - expected, + shown, ^ the cells that differ)",
             wanted, shown, false);
    if (text.empty()) return text;
    // Name the first cell that differs with its attribute, which a '?' does not tell.
    for (std::size_t i = 0; i < wanted.size(); ++i)
        for (std::size_t c = 0; c < wanted[i].size(); ++c)
            if (wanted[i][c] != shown[i][c]) {
                const int row = r.top + static_cast<int>(i), column = r.left + static_cast<int>(c);
                return text + "The first is at row " + std::to_string(row) + ", column " +
                       std::to_string(column) + ": expected " + wanted[i][c] + ", shown " +
                       hex(screen.cell(row, column).attribute) + "\n";
            }
    return text;
}

inline ::testing::AssertionResult verdict(const std::string& diff) {
    if (diff.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << diff;
}

}  // namespace region_detail

// Whether `region` of the screen shows `text`, cell by cell; a row shorter than the region
// goes on with blanks to its end, so the cells after it must be blank.
inline ::testing::AssertionResult shows(const platform::Screen& screen, Region region,
                                        const Picture& text) {
    const auto r = region_detail::resolve(screen, region);
    if (!r) return ::testing::AssertionFailure() << "the region does not lie on the screen";
    return region_detail::verdict(region_detail::text_diff(screen, *r, text));
}

// As above, and each cell's attribute is the one its letter in `colours` stands for in
// `legend`; a row of letters shorter than the region goes on with its last letter.
inline ::testing::AssertionResult shows(const platform::Screen& screen, Region region,
                                        const Picture& text, const Picture& colours,
                                        const Legend& legend) {
    const auto r = region_detail::resolve(screen, region);
    if (!r) return ::testing::AssertionFailure() << "the region does not lie on the screen";
    return region_detail::verdict(region_detail::text_diff(screen, *r, text) +
                                  region_detail::attribute_diff(screen, *r, colours, legend));
}

// Whether each cell of `region` has the attribute its letter in `colours` stands for in
// `legend`, whatever the characters: for a region whose colours matter but whose text a wider
// check covers.
inline ::testing::AssertionResult shows_attributes(const platform::Screen& screen, Region region,
                                                   const Picture& colours, const Legend& legend) {
    const auto r = region_detail::resolve(screen, region);
    if (!r) return ::testing::AssertionFailure() << "the region does not lie on the screen";
    return region_detail::verdict(region_detail::attribute_diff(screen, *r, colours, legend));
}

}  // namespace tsrdesk::support
