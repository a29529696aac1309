// DOS memory blocks for programs: 48h, 49h, 4Ah and 58h.
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/text_format.h"

namespace tsrdesk::platform {

namespace {

DosError dos_error(MemoryArena::Error e) {
    return static_cast<DosError>(e);
}

}  // namespace

void Dos::arena_fault(const std::string& doing) const {
    const auto at = arena_.damaged_header();
    throw MachineFault("the DOS memory arena is damaged" +
                       (at ? " at the block header " + hex(*at, 4) + ":0000" : std::string()) +
                       " (found " + doing +
                       "): a program has written over DOS's memory control blocks, and the "
                       "machine cannot go on");
}

std::optional<std::uint16_t> Dos::allocate(std::uint16_t paragraphs) {
    const auto result = arena_.allocate(paragraphs, MemoryArena::kOwnerSystem);
    if (result.error != MemoryArena::Error::None) return std::nullopt;
    return result.segment;
}

MemoryArena::Error Dos::free_block(std::uint16_t segment) {
    std::uint16_t paragraphs = 0;
    const auto e = arena_.free(segment, paragraphs);
    if (e == MemoryArena::Error::None)
        machine_.remove_routines(
            FarPtr{segment, 0}.linear(),
            LinearAddress{(static_cast<std::uint32_t>(segment) + paragraphs) * 16});
    return e;
}

MemoryArena::Result Dos::resize_block(std::uint16_t segment, std::uint16_t paragraphs) {
    std::uint16_t old = 0;
    const auto result = arena_.resize(segment, paragraphs, old);
    if (result.error == MemoryArena::Error::None && paragraphs < old)
        machine_.remove_routines(
            LinearAddress{(static_cast<std::uint32_t>(segment) + paragraphs) * 16},
            LinearAddress{(static_cast<std::uint32_t>(segment) + old) * 16});
    return result;
}

// 48h allocate BX paragraphs: AX = segment; error 8 with BX = the largest block there is.
// 49h free the block at ES: error 9 when no block starts there. 4Ah resize the block at ES
// to BX paragraphs: error 8 with BX = the most it can have (it is left that large), error 7
// when no block starts at ES. A damaged chain of blocks gives error 7. 58h AL = 00h AX = the
// allocation strategy, AL = 01h set it from BL (0 first fit, 1 best fit, 2 last fit).
void Dos::memory_call(Registers& r) {
    switch (r.ah()) {
        case 0x48: {
            const std::uint16_t owner = current_psp_ ? current_psp_ : MemoryArena::kOwnerSystem;
            const auto result = arena_.allocate(r.bx, owner, static_cast<MemoryArena::Fit>(fit_));
            if (result.error != MemoryArena::Error::None) {
                set_error(r, dos_error(result.error));
                if (result.error == MemoryArena::Error::InsufficientMemory) r.bx = result.largest;
                return;
            }
            r.ax = result.segment;
            clear_carry(r);
            return;
        }
        case 0x49: {
            const auto e = free_block(r.es);
            if (e != MemoryArena::Error::None) {
                set_error(r, dos_error(e));
                return;
            }
            clear_carry(r);
            return;
        }
        case 0x4A: {
            const auto result = resize_block(r.es, r.bx);
            switch (result.error) {
                case MemoryArena::Error::None:
                    clear_carry(r);
                    return;
                case MemoryArena::Error::InsufficientMemory:
                    set_error(r, DosError::InsufficientMemory);
                    r.bx = result.largest;
                    return;
                default:
                    // What is no block here is, for resizing, a broken chain.
                    set_error(r, DosError::ArenaDestroyed);
                    return;
            }
        }
        case 0x58:
            if (r.al() == 0x00) {
                r.ax = fit_;
                clear_carry(r);
            } else if (r.al() == 0x01 && r.bl() <= 2) {
                fit_ = r.bl();
                clear_carry(r);
            } else {
                set_error(r, DosError::InvalidFunction);
            }
            return;
        default:
            unknown_function(r);
            return;
    }
}

}  // namespace tsrdesk::platform
