// Bounds-safe access to the simulated 1 MiB memory.
#include "platform/memory.h"

#include <sys/mman.h>

#include <bit>
#include <cstring>
#include <new>

namespace tsrdesk::platform {

namespace {

// Whether `count` bytes from `at` on lie in one piece: no wrap at the segment's end or at 1 MiB.
bool in_one_piece(FarPtr at, std::size_t count) {
    return at.offset + count <= 0x10000 && at.linear().value + count <= kMemorySize;
}

}  // namespace

Memory::Memory() {
    // Anonymous pages come zero-filled, and munmap hands them straight back to the system.
    void* const pages = mmap(nullptr, cpu::kAddressSpaceBytes, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    bytes_ = static_cast<std::uint8_t*>(pages);
}

Memory::~Memory() {
    munmap(bytes_, cpu::kAddressSpaceBytes);
}

std::vector<std::uint8_t> Memory::read_bytes(FarPtr at, std::size_t count) const {
    if (in_one_piece(at, count)) {
        const std::uint8_t* const first = bytes_ + at.linear().value;
        return std::vector<std::uint8_t>(first, first + count);
    }
    std::vector<std::uint8_t> out(count);
    read_into(at, out);
    return out;
}

void Memory::read_into(FarPtr at, std::span<std::uint8_t> out) const {
    if (in_one_piece(at, out.size())) {
        if (!out.empty()) std::memcpy(out.data(), bytes_ + at.linear().value, out.size());
        return;
    }
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = read8(at.plus(static_cast<int>(i)));
}

void Memory::write_bytes(FarPtr at, std::span<const std::uint8_t> data) {
    if (in_one_piece(at, data.size())) {
        if (!data.empty()) std::memcpy(bytes_ + at.linear().value, data.data(), data.size());
        return;
    }
    for (std::size_t i = 0; i < data.size(); ++i)
        write8(at.plus(static_cast<int>(i)), data[i]);
}

void Memory::fill(FarPtr at, std::size_t count, std::uint8_t value) {
    if (in_one_piece(at, count)) {
        std::memset(bytes_ + at.linear().value, value, count);
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        write8(at.plus(static_cast<int>(i)), value);
}

void Memory::fill_words(FarPtr at, std::size_t count, std::uint16_t value) {
    if (in_one_piece(at, 2 * count)) {
        std::uint8_t* p = bytes_ + at.linear().value;
        for (std::size_t i = 0; i < count; ++i, p += 2)
            store16(p, value);
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        write16(at.plus(static_cast<int>(2 * i)), value);
}

void Memory::copy(FarPtr from, FarPtr to, std::size_t count) {
    if (in_one_piece(from, count) && in_one_piece(to, count)) {
        if (count != 0)
            std::memmove(bytes_ + to.linear().value, bytes_ + from.linear().value, count);
        return;
    }
    write_bytes(to, read_bytes(from, count));
}

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighBits = 0x8080808080808080u;

// Whether some byte of `word` is below `n` (n at most 80h).
constexpr bool has_below(std::uint64_t word, std::uint8_t n) {
    return ((word - kOnes * n) & ~word & kHighBits) != 0;
}
// Whether some byte is below `low` (at most 80h) or above `high` (at most 7Fh), in one test.
constexpr bool has_below_or_above(std::uint64_t word, std::uint8_t low, std::uint8_t high) {
    const std::uint64_t below = (word - kOnes * low) & ~word;
    const std::uint64_t above = (word + kOnes * (127 - high)) | word;
    return ((below | above) & kHighBits) != 0;
}

}  // namespace

template <typename WordPasses, typename Keep>
std::size_t Memory::count_by_words(FarPtr at, std::size_t limit, bool backwards,
                                   WordPasses&& word_passes, Keep&& keep) const {
    if constexpr (std::endian::native != std::endian::little) {
        return count_while(at, limit, backwards, keep);
    } else {
        std::size_t n = 0;
        FarPtr p = at;
        while (n < limit) {
            // The longest stretch that runs neither past the segment's ends nor past 1 MiB.
            const std::uint32_t linear = (backwards ? p.plus(-1) : p).linear().value;
            std::size_t run = backwards
                                  ? std::min<std::size_t>(p.plus(-1).offset, linear) + 1
                                  : std::min<std::size_t>(0x10000 - p.offset, kMemorySize - linear);
            run = std::min(run, limit - n);
            // Whole words of eight bytes that all pass, two at a time, then byte by byte.
            std::size_t i = 0;
            const auto passes = [&](std::size_t from) {
                std::uint64_t word;
                std::memcpy(&word, backwards ? bytes_ + linear - from - 7 : bytes_ + linear + from,
                            8);
                return word_passes(word);
            };
            while (i + 16 <= run && passes(i) && passes(i + 8))
                i += 16;
            if (i + 8 <= run && passes(i)) i += 8;
            if (backwards) {
                while (i < run && keep(bytes_[linear - i]))
                    ++i;
            } else {
                while (i < run && keep(bytes_[linear + i]))
                    ++i;
            }
            n += i;
            if (i < run) break;
            p = p.plus(
                static_cast<int>(backwards ? -static_cast<int>(run) : static_cast<int>(run)));
        }
        return n;
    }
}

std::size_t Memory::count_at_least(FarPtr at, std::size_t limit, bool backwards,
                                   std::uint8_t least) const {
    return count_by_words(
        at, limit, backwards, [least](std::uint64_t word) { return !has_below(word, least); },
        [least](std::uint8_t c) { return c >= least; });
}

std::size_t Memory::count_letters(FarPtr at, std::size_t limit, bool backwards) const {
    // With bit 5 set, capitals fall on the small letters 61h-7Ah, and nothing else does.
    const auto letter = [](std::uint8_t c) {
        const auto small = static_cast<std::uint8_t>(c | 0x20);
        return small >= 'a' && small <= 'z';
    };
    return count_by_words(
        at, limit, backwards,
        [](std::uint64_t word) {
            const std::uint64_t small = word | (kOnes * 0x20);
            return !has_below_or_above(small, 'a', 'z');
        },
        letter);
}

std::string Memory::read_string(FarPtr at, std::size_t max_length) const {
    const std::size_t length =
        count_while(at, max_length, false, [](std::uint8_t c) { return c != 0; });
    if (in_one_piece(at, length))
        return std::string(reinterpret_cast<const char*>(bytes_ + at.linear().value), length);
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text.push_back(static_cast<char>(read8(at.plus(static_cast<int>(i)))));
    return text;
}

void Memory::write_string(FarPtr at, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        write8(at.plus(static_cast<int>(i)), static_cast<std::uint8_t>(text[i]));
    write8(at.plus(static_cast<int>(text.size())), 0);
}

}  // namespace tsrdesk::platform
