// Bounds-safe access to the simulated 1 MiB memory.
#include "platform/memory.h"

#include <sys/mman.h>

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
    void* const pages =
        mmap(nullptr, kMemorySize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    bytes_ = static_cast<std::uint8_t*>(pages);
}

Memory::~Memory() {
    munmap(bytes_, kMemorySize);
}

std::vector<std::uint8_t> Memory::read_bytes(FarPtr at, std::size_t count) const {
    if (in_one_piece(at, count)) {
        const std::uint8_t* const first = bytes_ + at.linear().value;
        return std::vector<std::uint8_t>(first, first + count);
    }
    std::vector<std::uint8_t> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(read8(at.plus(static_cast<int>(i))));
    return out;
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

void Memory::copy(FarPtr from, FarPtr to, std::size_t count) {
    if (in_one_piece(from, count) && in_one_piece(to, count)) {
        if (count != 0)
            std::memmove(bytes_ + to.linear().value, bytes_ + from.linear().value, count);
        return;
    }
    write_bytes(to, read_bytes(from, count));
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
