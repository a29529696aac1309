// Allocation, freeing and resizing of DOS memory blocks, with every header checked before use.
#include "platform/memory_arena.h"

#include <algorithm>

namespace tsrdesk::platform {

namespace {

constexpr std::uint8_t kMiddle = 'M';
constexpr std::uint8_t kLast = 'Z';

}  // namespace

MemoryArena::MemoryArena(Memory& memory, std::uint16_t first_header, std::uint16_t end_segment)
    : memory_(&memory), first_(first_header), end_(end_segment) {}

MemoryArena::Header MemoryArena::read(std::uint16_t at) const {
    const FarPtr p{at, 0};
    return Header{at, memory_->read8(p), memory_->read16(p.plus(1)), memory_->read16(p.plus(3))};
}

void MemoryArena::write(const Header& h) {
    const FarPtr p{h.at, 0};
    memory_->write8(p, h.kind);
    memory_->write16(p.plus(1), h.owner);
    memory_->write16(p.plus(3), h.paragraphs);
}

void MemoryArena::initialise() {
    write(Header{first_, kLast, kOwnerFree, static_cast<std::uint16_t>(end_ - first_ - 1)});
}

MemoryArena::Error MemoryArena::walk(std::vector<Header>& out) const {
    out.clear();
    std::uint32_t at = first_;
    for (;;) {
        const Header h = read(static_cast<std::uint16_t>(at));
        const std::uint32_t next = at + 1 + h.paragraphs;
        if ((h.kind != kMiddle && h.kind != kLast) || next > end_) return Error::ArenaDamaged;
        out.push_back(h);
        if (h.kind == kLast) return Error::None;
        if (next >= end_) return Error::ArenaDamaged;  // an 'M' block must have a successor
        at = next;
    }
}

MemoryArena::Error MemoryArena::blocks(std::vector<Block>& out) const {
    std::vector<Header> headers;
    const Error e = walk(headers);
    out.clear();
    for (const auto& h : headers) {
        std::string name;
        if (h.owner != kOwnerFree) {
            for (int i = 0; i < 8; ++i) {
                const char c = static_cast<char>(
                    memory_->read8(FarPtr{h.at, static_cast<std::uint16_t>(8 + i)}));
                if (c == 0) break;
                name.push_back(c);
            }
        }
        out.push_back(Block{static_cast<std::uint16_t>(h.at + 1), h.paragraphs, h.owner, name});
    }
    return e;
}

void MemoryArena::merge_free_blocks() {
    std::vector<Header> headers;
    if (walk(headers) != Error::None) return;
    for (std::size_t i = 0; i + 1 < headers.size();) {
        Header& a = headers[i];
        const Header& b = headers[i + 1];
        if (a.owner == kOwnerFree && b.owner == kOwnerFree) {
            a.paragraphs = static_cast<std::uint16_t>(a.paragraphs + 1 + b.paragraphs);
            a.kind = b.kind;
            write(a);
            headers.erase(headers.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        } else {
            ++i;
        }
    }
}

std::optional<std::uint16_t> MemoryArena::damaged_header() const {
    std::uint32_t at = first_;
    for (;;) {
        const Header h = read(static_cast<std::uint16_t>(at));
        const std::uint32_t next = at + 1 + h.paragraphs;
        if ((h.kind != kMiddle && h.kind != kLast) || next > end_) return h.at;
        if (h.kind == kLast) return std::nullopt;
        if (next >= end_) return h.at;
        at = next;
    }
}

MemoryArena::Error MemoryArena::check() const {
    std::vector<Header> headers;
    return walk(headers);
}

std::uint16_t MemoryArena::largest_free() const {
    std::vector<Header> headers;
    if (walk(headers) != Error::None) return 0;
    std::uint32_t largest = 0;
    std::uint32_t run = 0;  // free blocks in a row, joined: their headers but the first count
    bool in_run = false;
    for (const auto& h : headers) {
        if (h.owner != kOwnerFree) {
            in_run = false;
            continue;
        }
        run = in_run ? run + 1 + h.paragraphs : h.paragraphs;
        in_run = true;
        largest = std::max(largest, run);
    }
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(largest, 0xFFFF));
}

MemoryArena::Result MemoryArena::allocate(std::uint16_t paragraphs, std::uint16_t owner, Fit fit) {
    merge_free_blocks();
    std::vector<Header> headers;
    if (walk(headers) != Error::None) return {Error::ArenaDamaged, 0, 0};
    const Header* chosen = nullptr;
    for (const Header& h : headers) {
        if (h.owner != kOwnerFree || h.paragraphs < paragraphs) continue;
        if (fit == Fit::First) {
            chosen = &h;
            break;
        }
        if (!chosen || fit == Fit::Last || h.paragraphs < chosen->paragraphs) chosen = &h;
    }
    if (!chosen) return {Error::InsufficientMemory, 0, largest_free()};
    Header h = *chosen;
    if (h.paragraphs > paragraphs) {
        const auto rest = static_cast<std::uint16_t>(h.paragraphs - paragraphs - 1);
        if (fit == Fit::Last) {
            // The free rest stays below; the new block takes the top.
            const Header top{static_cast<std::uint16_t>(h.at + 1 + rest), h.kind, owner,
                             paragraphs};
            write(top);
            h.kind = kMiddle;
            h.paragraphs = rest;
            write(h);
            set_name(static_cast<std::uint16_t>(top.at + 1), "");
            return {Error::None, static_cast<std::uint16_t>(top.at + 1), 0};
        }
        write(Header{static_cast<std::uint16_t>(h.at + 1 + paragraphs), h.kind, kOwnerFree, rest});
        h.kind = kMiddle;
        h.paragraphs = paragraphs;
    }
    h.owner = owner;
    write(h);
    set_name(static_cast<std::uint16_t>(h.at + 1), "");
    return {Error::None, static_cast<std::uint16_t>(h.at + 1), 0};
}

MemoryArena::Error MemoryArena::free(std::uint16_t segment, std::uint16_t& paragraphs) {
    std::vector<Header> headers;
    if (walk(headers) != Error::None) return Error::ArenaDamaged;
    for (Header h : headers) {
        if (h.at + 1 != segment) continue;
        paragraphs = h.paragraphs;
        h.owner = kOwnerFree;
        write(h);
        return Error::None;
    }
    return Error::InvalidBlock;
}

MemoryArena::Result MemoryArena::resize(std::uint16_t segment, std::uint16_t paragraphs,
                                        std::uint16_t& old_paragraphs) {
    merge_free_blocks();
    std::vector<Header> headers;
    if (walk(headers) != Error::None) return {Error::ArenaDamaged, 0, 0};
    for (std::size_t i = 0; i < headers.size(); ++i) {
        Header h = headers[i];
        if (h.at + 1 != segment) continue;
        old_paragraphs = h.paragraphs;
        const bool next_free = i + 1 < headers.size() && headers[i + 1].owner == kOwnerFree;
        const std::uint32_t available =
            h.paragraphs + (next_free ? 1u + headers[i + 1].paragraphs : 0u);
        const bool fits = paragraphs <= available;
        const auto size = static_cast<std::uint16_t>(fits ? paragraphs : available);
        std::uint8_t last_kind = next_free ? headers[i + 1].kind : h.kind;
        if (size < available) {
            // What is left over becomes a free block after this one.
            write(Header{static_cast<std::uint16_t>(h.at + 1 + size), last_kind, kOwnerFree,
                         static_cast<std::uint16_t>(available - size - 1)});
            last_kind = kMiddle;
        }
        h.kind = last_kind;
        h.paragraphs = size;
        write(h);
        merge_free_blocks();
        if (!fits) return {Error::InsufficientMemory, 0, size};
        return {Error::None, segment, 0};
    }
    return {Error::InvalidBlock, 0, 0};
}

void MemoryArena::set_owner(std::uint16_t segment, std::uint16_t owner) {
    memory_->write16(FarPtr{static_cast<std::uint16_t>(segment - 1), 1}, owner);
}

void MemoryArena::set_name(std::uint16_t segment, const std::string& name) {
    const FarPtr field{static_cast<std::uint16_t>(segment - 1), 8};
    for (int i = 0; i < 8; ++i)
        memory_->write8(field.plus(i),
                        i < static_cast<int>(name.size())
                            ? static_cast<std::uint8_t>(name[static_cast<std::size_t>(i)])
                            : 0);
}

}  // namespace tsrdesk::platform
