// The machine's 1 MiB of real-mode memory, and typed fields for reading layouts in it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/far_ptr.h"

namespace tsrdesk::platform {

// One megabyte of memory. Every access takes a FarPtr or LinearAddress and is reduced modulo
// 1 MiB, so no value a program holds can reach host memory outside the array. Multi-byte values
// are little-endian; a word or dword that runs past offset FFFFh wraps to the segment start,
// as the 8086 does.
class Memory {
  public:
    Memory() : bytes_(kMemorySize, 0) {}

    [[nodiscard]] std::uint8_t read8(LinearAddress at) const { return bytes_[at.value]; }
    void write8(LinearAddress at, std::uint8_t v) { bytes_[at.value] = v; }

    [[nodiscard]] std::uint8_t read8(FarPtr at) const { return read8(at.linear()); }
    [[nodiscard]] std::uint16_t read16(FarPtr at) const {
        const std::uint32_t linear = at.linear().value;
        if (at.offset != 0xFFFF && linear + 1 < kMemorySize)  // the common case: no wrap
            return static_cast<std::uint16_t>(bytes_[linear] | (bytes_[linear + 1] << 8));
        return static_cast<std::uint16_t>(read8(at) | (read8(at.plus(1)) << 8));
    }
    [[nodiscard]] std::uint32_t read32(FarPtr at) const {
        return read16(at) | (static_cast<std::uint32_t>(read16(at.plus(2))) << 16);
    }
    void write8(FarPtr at, std::uint8_t v) { write8(at.linear(), v); }
    void write16(FarPtr at, std::uint16_t v) {
        const std::uint32_t linear = at.linear().value;
        if (at.offset != 0xFFFF && linear + 1 < kMemorySize) {
            bytes_[linear] = static_cast<std::uint8_t>(v);
            bytes_[linear + 1] = static_cast<std::uint8_t>(v >> 8);
            return;
        }
        write8(at, static_cast<std::uint8_t>(v));
        write8(at.plus(1), static_cast<std::uint8_t>(v >> 8));
    }
    void write32(FarPtr at, std::uint32_t v) {
        write16(at, static_cast<std::uint16_t>(v));
        write16(at.plus(2), static_cast<std::uint16_t>(v >> 16));
    }

    // Bytes from `at` onwards, offsets wrapping inside the segment.
    [[nodiscard]] std::vector<std::uint8_t> read_bytes(FarPtr at, std::size_t count) const;
    void write_bytes(FarPtr at, std::span<const std::uint8_t> data);
    void fill(FarPtr at, std::size_t count, std::uint8_t value);
    // A NUL-terminated string, at most max_length bytes (the NUL is not included).
    [[nodiscard]] std::string read_string(FarPtr at, std::size_t max_length = 0xFFFF) const;
    // Writes the characters followed by a NUL byte.
    void write_string(FarPtr at, std::string_view text);

  private:
    std::vector<std::uint8_t> bytes_;
};

// A value of width sizeof(T) at a fixed offset inside a layout: Field<std::uint8_t>{0x17}.
template <typename T>
struct Field {
    std::uint16_t offset;
};

// A record in memory, for reading and writing its layout fields: field offsets count from
// the record's start (offset 0 of a segment, or any far address) and wrap inside its segment.
class SegmentView {
  public:
    SegmentView(Memory& memory, std::uint16_t segment) : memory_(&memory), segment_(segment) {}
    SegmentView(Memory& memory, FarPtr base)
        : memory_(&memory), segment_(base.segment), base_(base.offset) {}

    [[nodiscard]] std::uint16_t segment() const { return segment_; }
    [[nodiscard]] FarPtr at(std::uint16_t offset) const {
        return FarPtr{segment_, static_cast<std::uint16_t>(base_ + offset)};
    }

    template <typename T>
    [[nodiscard]] T get(Field<T> field) const {
        if constexpr (sizeof(T) == 1) {
            return static_cast<T>(memory_->read8(at(field.offset)));
        } else if constexpr (sizeof(T) == 2) {
            return static_cast<T>(memory_->read16(at(field.offset)));
        } else {
            static_assert(sizeof(T) == 4, "fields are bytes, words or dwords");
            return static_cast<T>(memory_->read32(at(field.offset)));
        }
    }

    template <typename T>
    void set(Field<T> field, T value) const {
        if constexpr (sizeof(T) == 1) {
            memory_->write8(at(field.offset), static_cast<std::uint8_t>(value));
        } else if constexpr (sizeof(T) == 2) {
            memory_->write16(at(field.offset), static_cast<std::uint16_t>(value));
        } else {
            static_assert(sizeof(T) == 4, "fields are bytes, words or dwords");
            memory_->write32(at(field.offset), static_cast<std::uint32_t>(value));
        }
    }

    [[nodiscard]] Memory& memory() const { return *memory_; }

  private:
    Memory* memory_;
    std::uint16_t segment_;
    std::uint16_t base_ = 0;
};

}  // namespace tsrdesk::platform
