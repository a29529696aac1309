// DOS's memory arena: blocks in conventional memory, each behind a 16-byte header (MCB) that
// lives in simulated memory where programs can see, and damage, it.
#pragma once

#include <cstdint>
#include <optional>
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

    // Where a new block goes (function 58h): the first free block large enough, the smallest,
    // or the top of the last.
    enum class Fit : std::uint8_t { First = 0, Best = 1, Last = 2 };

    // On success the block belongs to `owner`. Free blocks next to each other are joined
    // first; with InsufficientMemory, `largest` is the largest block there is.
    Result allocate(std::uint16_t paragraphs, std::uint16_t owner, Fit fit = Fit::First);
    // Frees the block at `segment` (a free one stays free); `paragraphs` returns its size.
    // InvalidBlock when no block starts there.
    Error free(std::uint16_t segment, std::uint16_t& paragraphs);
    // Grows or shrinks the block at `segment`; `old_paragraphs` returns the size before. A
    // grow beyond the free memory after the block fails with InsufficientMemory and `largest`
    // the most it can have, and leaves the block that large, as DOS does.
    Result resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t& old_paragraphs);
    // Whether the chain of headers holds together.
    [[nodiscard]] Error check() const;
    // The segment of the first header that is not valid, when the chain does not hold.
    [[nodiscard]] std::optional<std::uint16_t> damaged_header() const;
    void set_name(std::uint16_t segment, const std::string& name);
    void set_owner(std::uint16_t segment, std::uint16_t owner);
    // The largest block an allocation can have, counting free blocks next to each other as
    // one.
    [[nodiscard]] std::uint16_t largest_free() const;
    [[nodiscard]] std::uint16_t first_header() const { return first_; }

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
