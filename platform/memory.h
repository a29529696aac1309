// The machine's 1 MiB of real-mode memory, and typed fields for reading layouts in it.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/bytes.h"
#include "platform/far_ptr.h"

namespace tsrdesk::platform {

// One megabyte of memory, and the 64 KiB above it that machine code reaches with A20 on. Every
// access here takes a FarPtr or LinearAddress and is reduced modulo 1 MiB, so no value a
// program holds can reach host memory outside the array. Multi-byte values
// are little-endian; a word or dword that runs past offset FFFFh wraps to the segment start,
// as the 8086 does. The megabyte is mapped from the system on its own, so that a machine that
// goes gives it back at once instead of leaving it in the allocator's heap.
class Memory {
  public:
    Memory();
    ~Memory();
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    [[nodiscard]] std::uint8_t read8(LinearAddress at) const { return bytes_[at.value]; }
    void write8(LinearAddress at, std::uint8_t v) { bytes_[at.value] = v; }

    [[nodiscard]] std::uint8_t read8(FarPtr at) const { return read8(at.linear()); }
    [[nodiscard]] std::uint16_t read16(FarPtr at) const {
        const std::uint32_t linear = at.linear().value;
        if (at.offset != 0xFFFF && linear + 1 < kMemorySize)  // the common case: no wrap
            return load16(bytes_ + linear);
        return static_cast<std::uint16_t>(read8(at) | (read8(at.plus(1)) << 8));
    }
    [[nodiscard]] std::uint32_t read32(FarPtr at) const {
        const std::uint32_t linear = at.linear().value;
        if (at.offset <= 0xFFFC && linear + 3 < kMemorySize)
            return load16(bytes_ + linear) |
                   (static_cast<std::uint32_t>(load16(bytes_ + linear + 2)) << 16);
        return read16(at) | (static_cast<std::uint32_t>(read16(at.plus(2))) << 16);
    }
    void write8(FarPtr at, std::uint8_t v) { write8(at.linear(), v); }
    void write16(FarPtr at, std::uint16_t v) {
        const std::uint32_t linear = at.linear().value;
        if (at.offset != 0xFFFF && linear + 1 < kMemorySize) {
            store16(bytes_ + linear, v);
            return;
        }
        write8(at, static_cast<std::uint8_t>(v));
        write8(at.plus(1), static_cast<std::uint8_t>(v >> 8));
    }
    void write32(FarPtr at, std::uint32_t v) {
        write16(at, static_cast<std::uint16_t>(v));
        write16(at.plus(2), static_cast<std::uint16_t>(v >> 16));
    }

    // N consecutive words from `at` on, as N calls of read16 at at, at + 2, ... read and write
    // them.
    template <std::size_t N>
    void read_words(FarPtr at, std::uint16_t* words) const {
        if (const std::uint8_t* p = piece(at, 2 * N)) return load_words<N>(p, words);
        for (std::size_t i = 0; i < N; ++i)
            words[i] = read16(at.plus(static_cast<int>(2 * i)));
    }
    template <std::size_t N>
    void write_words(FarPtr at, const std::uint16_t* words) {
        if (std::uint8_t* p = piece(at, 2 * N)) return store_words<N>(p, words);
        for (std::size_t i = 0; i < N; ++i)
            write16(at.plus(static_cast<int>(2 * i)), words[i]);
    }

    // Bytes from `at` onwards, offsets wrapping inside the segment.
    [[nodiscard]] std::vector<std::uint8_t> read_bytes(FarPtr at, std::size_t count) const;
    // The same into `out`, as many as it holds.
    void read_into(FarPtr at, std::span<std::uint8_t> out) const;
    void write_bytes(FarPtr at, std::span<const std::uint8_t> data);
    void fill(FarPtr at, std::size_t count, std::uint8_t value);
    // Writes `count` copies of the word `value` from `at` on, as write16 at at, at + 2, ... does.
    void fill_words(FarPtr at, std::size_t count, std::uint16_t value);
    // Copies `count` bytes from `from` to `to`, offsets wrapping inside each segment. The result
    // is that of copying byte by byte from the first byte up, unless the two areas overlap with
    // `to` above `from` in the same piece of memory: then, as memmove, every byte arrives as it
    // was before the copy.
    void copy(FarPtr from, FarPtr to, std::size_t count);
    // How many bytes from `at` on, at most `limit`, pass `keep` before the first that does not;
    // `backwards` counts from the byte before `at` downwards. Offsets wrap inside the segment.
    template <typename Keep>
    [[nodiscard]] std::size_t count_while(FarPtr at, std::size_t limit, bool backwards,
                                          Keep&& keep) const {
        std::size_t n = 0;
        FarPtr p = backwards ? at.plus(-1) : at;
        const int step = backwards ? -1 : 1;
        while (n < limit) {
            // The longest stretch that runs neither past the segment's ends nor past 1 MiB.
            const std::uint32_t linear = p.linear().value;
            std::size_t run = backwards
                                  ? std::min<std::size_t>(p.offset, linear) + 1
                                  : std::min<std::size_t>(0x10000 - p.offset, kMemorySize - linear);
            run = std::min(run, limit - n);
            const std::uint8_t* const base = bytes_ + linear;
            std::size_t i = 0;
            if (backwards) {
                while (i < run && keep(*(base - i)))
                    ++i;
            } else {
                while (i < run && keep(base[i]))
                    ++i;
            }
            n += i;
            if (i < run) break;
            p = p.plus(static_cast<int>(step * static_cast<int>(run)));
        }
        return n;
    }
    // count_while for two tests that long texts ask for, eight bytes at a time: the byte is
    // `least` or more (`least` at most 80h); the byte is an ASCII letter.
    [[nodiscard]] std::size_t count_at_least(FarPtr at, std::size_t limit, bool backwards,
                                             std::uint8_t least) const;
    [[nodiscard]] std::size_t count_letters(FarPtr at, std::size_t limit, bool backwards) const;
    // A NUL-terminated string, at most max_length bytes (the NUL is not included).
    [[nodiscard]] std::string read_string(FarPtr at, std::size_t max_length = 0xFFFF) const;
    // Writes the characters followed by a NUL byte.
    void write_string(FarPtr at, std::string_view text);

  private:
    friend class Machine;

    // count_while where `word_passes` tells for eight bytes at once that `keep` holds for each.
    template <typename WordPasses, typename Keep>
    std::size_t count_by_words(FarPtr at, std::size_t limit, bool backwards,
                               WordPasses&& word_passes, Keep&& keep) const;

    // The host bytes of [at, at + count) when they lie in one piece, not wrapping at the
    // segment's end or at 1 MiB; null otherwise. Only the platform's own fast paths use this,
    // and never keep the pointer beyond the access at hand.
    [[nodiscard]] std::uint8_t* piece(FarPtr at, std::size_t count) {
        const std::uint32_t linear = at.linear().value;
        return at.offset <= 0x10000 - count && linear <= kMemorySize - count ? bytes_ + linear
                                                                             : nullptr;
    }
    [[nodiscard]] const std::uint8_t* piece(FarPtr at, std::size_t count) const {
        return const_cast<Memory*>(this)->piece(at, count);
    }
    template <std::size_t N>
    static void load_words(const std::uint8_t* p, std::uint16_t* words) {
        for (std::size_t i = 0; i < N; ++i)
            words[i] = load16(p + 2 * i);
    }
    template <std::size_t N>
    static void store_words(std::uint8_t* p, const std::uint16_t* words) {
        for (std::size_t i = 0; i < N; ++i)
            store16(p + 2 * i, words[i]);
    }

    // Interrupt vector n as one dword: the segment in the high word, the offset in the low.
    [[nodiscard]] std::uint32_t vector_slot(std::uint8_t n) const {
        if constexpr (std::endian::native == std::endian::little) {
            std::uint32_t v;
            std::memcpy(&v, bytes_ + 4 * n, 4);
            return v;
        } else {
            return static_cast<std::uint32_t>(load16(bytes_ + 4 * n)) |
                   (static_cast<std::uint32_t>(load16(bytes_ + 4 * n + 2)) << 16);
        }
    }

    // Little-endian words at host addresses inside the array; on a little-endian host one move.
    static std::uint16_t load16(const std::uint8_t* p) { return cpu::load_le16(p); }
    static void store16(std::uint8_t* p, std::uint16_t v) { cpu::store_le16(p, v); }

    std::uint8_t* bytes_;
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
