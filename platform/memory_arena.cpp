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

std::uint16_t MemoryArena::largest_free() const {
    std::vector<Header> headers;
    if (walk(headers) != Error::None) return 0;
    std::uint16_t largest = 0;
    for (const auto& h : headers)
        if (h.owner == kOwnerFree) largest = std::max(largest, h.paragraphs);
    return largest;
}

MemoryArena::Result MemoryArena::allocate(std::uint16_t paragraphs, std::uint16_t owner) {
    merge_free_blocks();
    std::vector<Header> headers;
    if (walk(headers) != Error::None) return {Error::ArenaDamaged, 0, 0};
    for (Header h : headers) {
        if (h.owner != kOwnerFree || h.paragraphs < paragraphs) continue;
        if (h.paragraphs > paragraphs) {
            // Split: the rest becomes a free block of its own.
            const Header rest{static_cast<std::uint16_t>(h.at + 1 + paragraphs), h.kind, kOwnerFree,
                              static_cast<std::uint16_t>(h.paragraphs - paragraphs - 1)};
            write(rest);
            h.kind = kMiddle;
            h.paragraphs = paragraphs;
        }
        h.owner = owner;
        write(h);
        set_name(static_cast<std::uint16_t>(h.at + 1), "");
        return {Error::None, static_cast<std::uint16_t>(h.at + 1), 0};
    }
    return {Error::InsufficientMemory, 0, largest_free()};
}

MemoryArena::Error MemoryArena::free(std::uint16_t segment, std::uint16_t& paragraphs) {
    std::vector<Header> headers;
    if (walk(headers) != Error::None) return Error::ArenaDamaged;
    for (Header h : headers) {
        if (h.at + 1 != segment) continue;
        if (h.owner == kOwnerFree) return Error::InvalidBlock;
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
        if (h.at + 1 != segment || h.owner == kOwnerFree) continue;
        old_paragraphs = h.paragraphs;
        const bool next_free = i + 1 < headers.size() && headers[i + 1].owner == kOwnerFree;
        const std::uint32_t available =
            h.paragraphs + (next_free ? 1u + headers[i + 1].paragraphs : 0u);
        if (paragraphs > available)
            return {Error::InsufficientMemory, 0, static_cast<std::uint16_t>(available)};
        std::uint8_t last_kind = next_free ? headers[i + 1].kind : h.kind;
        if (paragraphs < available) {
            // What is left over becomes a free block after this one.
            write(Header{static_cast<std::uint16_t>(h.at + 1 + paragraphs), last_kind, kOwnerFree,
                         static_cast<std::uint16_t>(available - paragraphs - 1)});
            last_kind = kMiddle;
        }
        h.kind = last_kind;
        h.paragraphs = paragraphs;
        write(h);
        merge_free_blocks();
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
