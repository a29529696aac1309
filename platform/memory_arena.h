// DOS's memory arena: blocks in conventional memory, each behind a 16-byte header (MCB) that
// lives in simulated memory where programs can see, and damage, it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory.h"

namespace tsrdesk::platform {

class MemoryArena {
  public:
    static constexpr std::uint16_t kOwnerFree = 0x0000;
    static constexpr std::uint16_t kOwnerSystem = 0x0008;

    // DOS error codes.
    enum class Error : std::uint16_t {
        None = 0,
        ArenaDamaged = 7,
        InsufficientMemory = 8,
        InvalidBlock = 9,
    };

    struct Block {
        std::uint16_t segment = 0;     // first paragraph of the block (after its header)
        std::uint16_t paragraphs = 0;  // size, header not counted
        std::uint16_t owner = 0;       // PSP segment, 0 when free
        std::string name;
    };

    struct Result {
        Error error = Error::None;
        std::uint16_t segment = 0;
        std::uint16_t largest = 0;  // with InsufficientMemory: the most that could be had
    };

    // The arena runs from the header at `first_header` up to `end_segment`.
    MemoryArena(Memory& memory, std::uint16_t first_header, std::uint16_t end_segment);

    // One free block over the whole arena.
    void initialise();
    // The blocks in address order; Error::ArenaDamaged when a header is not valid.
    [[nodiscard]] Error blocks(std::vector<Block>& out) const;

    // First fit. On success the block belongs to `owner`.
    Result allocate(std::uint16_t paragraphs, std::uint16_t owner);
    // Frees the block at `segment`; `paragraphs` returns its size.
    Error free(std::uint16_t segment, std::uint16_t& paragraphs);
    // Grows or shrinks the block at `segment`; `old_paragraphs` returns the size before.
    Result resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t& old_paragraphs);
    void set_name(std::uint16_t segment, const std::string& name);
    void set_owner(std::uint16_t segment, std::uint16_t owner);
    [[nodiscard]] std::uint16_t largest_free() const;

  private:
    struct Header {
        std::uint16_t at = 0;   // segment of the header
        std::uint8_t kind = 0;  // 'M', or 'Z' for the last block
        std::uint16_t owner = 0;
        std::uint16_t paragraphs = 0;
    };
    [[nodiscard]] Error walk(std::vector<Header>& out) const;
    [[nodiscard]] Header read(std::uint16_t at) const;
    void write(const Header& h);
    void merge_free_blocks();

    Memory* memory_;
    std::uint16_t first_;
    std::uint16_t end_;
};

}  // namespace tsrdesk::platform
