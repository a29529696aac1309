// An EditorPort without a machine: keys from a queue, deletions recorded, a character grid as
// the screen.
#pragma once

#include <array>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "uiserv/line_editor.h"

namespace tsrdesk::uiserv::testing {

struct NoMoreKeys {};

struct Deletion {
    std::uint16_t first_index;
    std::string text;  // the NUL-terminated string the hook sees at `first`
    std::uint8_t al;
    std::uint8_t ah;
};

class FakeEditorPort : public EditorPort {
  public:
    FakeEditorPort(platform::Memory& memory, std::uint16_t segment, std::uint16_t text_start)
        : memory_(memory), segment_(segment), text_start_(text_start) {
        for (auto& row : screen_)
            row.fill(' ');
    }

    std::uint16_t NextKey() override {
        if (keys.empty()) throw NoMoreKeys{};
        const std::uint16_t k = keys.front();
        keys.pop_front();
        ++keys_read;
        return k;
    }
    void BeforeDelete(std::uint16_t first, std::uint16_t count, bool at_cursor) override {
        std::string text;
        for (std::uint16_t i = 0; i < count; ++i)
            text.push_back(static_cast<char>(
                memory_.read8(platform::FarPtr{segment_, static_cast<std::uint16_t>(first + i)})));
        deletions.push_back({static_cast<std::uint16_t>(first - text_start_), text,
                             static_cast<std::uint8_t>(count),
                             static_cast<std::uint8_t>(at_cursor ? 1 : 0)});
    }
    bool InsertState() override { return insert; }
    bool EndsEditing(std::uint16_t key) override {
        if (end_keys.empty()) return true;
        for (const auto k : end_keys)
            if (k == key) return true;
        return false;
    }
    std::uint8_t EditorFlags() override { return flags; }
    void SetEditorFlags(std::uint8_t f) override { flags = f; }
    void MoveCursor(std::uint8_t row, std::uint8_t column) override {
        row_ = row;
        column_ = column;
    }
    void PutChar(std::uint8_t ch) override {
        if (row_ < 25 && column_ < 80) screen_[row_][column_] = static_cast<char>(ch);
        ++column_;
    }
    void ScreenChanged() override { ++redraws; }

    // Cells [column, column + width) of a screen row.
    [[nodiscard]] std::string cells(int row, int column, int width) const {
        return std::string(screen_[static_cast<std::size_t>(row)].data() + column,
                           static_cast<std::size_t>(width));
    }
    [[nodiscard]] int cursor_row() const { return row_; }
    [[nodiscard]] int cursor_column() const { return column_; }

    std::deque<std::uint16_t> keys;
    std::vector<Deletion> deletions;
    std::vector<std::uint16_t> end_keys{0x000D, 0x001B};
    bool insert = true;
    std::uint8_t flags = 0;
    int keys_read = 0;
    int redraws = 0;

  private:
    platform::Memory& memory_;
    std::uint16_t segment_;
    std::uint16_t text_start_;
    std::array<std::array<char, 80>, 25> screen_{};
    int row_ = 0, column_ = 0;
};

}  // namespace tsrdesk::uiserv::testing
