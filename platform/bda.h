// Layout of the BIOS data area at segment 0040h, and the keyboard ring buffer kept in it.
#pragma once

#include <cstdint>

#include "platform/memory.h"

namespace tsrdesk::platform::bda {

inline constexpr std::uint16_t kSegment = 0x0040;

// 40:00 base I/O addresses of COM1-COM4, 0 where absent
constexpr Field<std::uint16_t> serial_base(int port) {
    return {static_cast<std::uint16_t>(0x00 + 2 * port)};
}
// 40:08 base I/O addresses of LPT1-LPT3
constexpr Field<std::uint16_t> printer_base(int port) {
    return {static_cast<std::uint16_t>(0x08 + 2 * port)};
}
inline constexpr Field<std::uint16_t> kEquipment{0x10};  // 40:10
inline constexpr Field<std::uint16_t> kMemoryKiB{0x13};  // 40:13
inline constexpr Field<std::uint8_t> kShiftFlags{0x17};  // 40:17
inline constexpr std::uint8_t kRightShift = 0x01;
inline constexpr std::uint8_t kLeftShift = 0x02;
inline constexpr std::uint8_t kCtrl = 0x04;
inline constexpr std::uint8_t kAlt = 0x08;
inline constexpr std::uint8_t kScrollLock = 0x10;
inline constexpr std::uint8_t kNumLock = 0x20;
inline constexpr std::uint8_t kCapsLock = 0x40;
inline constexpr std::uint8_t kInsert = 0x80;
inline constexpr Field<std::uint8_t> kKeysHeld{0x18};   // 40:18 same bit names for lock keys held
inline constexpr Field<std::uint16_t> kKeyHead{0x1A};   // 40:1A offset in 0040h of the next key
inline constexpr Field<std::uint16_t> kKeyTail{0x1C};   // 40:1C offset of the next free slot
inline constexpr std::uint16_t kKeyBufferStart = 0x1E;  // 40:1E sixteen words
inline constexpr std::uint16_t kKeyBufferEnd = 0x3E;
inline constexpr Field<std::uint8_t> kMotorCount{0x40};     // 40:40 diskette motor time-out
inline constexpr Field<std::uint8_t> kVideoMode{0x49};      // 40:49
inline constexpr Field<std::uint16_t> kColumns{0x4A};       // 40:4A
inline constexpr Field<std::uint16_t> kPageSize{0x4C};      // 40:4C bytes
inline constexpr Field<std::uint16_t> kPageStart{0x4E};     // 40:4E offset of the active page
constexpr Field<std::uint16_t> cursor_position(int page) {  // 40:50 low byte column, high row
    return {static_cast<std::uint16_t>(0x50 + 2 * (page & 7))};
}
inline constexpr Field<std::uint16_t> kCursorShape{0x60};      // 40:60 low byte end, high start
inline constexpr Field<std::uint8_t> kActivePage{0x62};        // 40:62
inline constexpr Field<std::uint16_t> kCrtcBase{0x63};         // 40:63 3D4h colour, 3B4h mono
inline constexpr Field<std::uint32_t> kTickCount{0x6C};        // 40:6C ticks since midnight
inline constexpr Field<std::uint8_t> kMidnightFlag{0x70};      // 40:70 set when the count wraps
inline constexpr Field<std::uint16_t> kKeyBufferFirst{0x80};   // 40:80 start of the ring buffer
inline constexpr Field<std::uint16_t> kKeyBufferLast{0x82};    // 40:82 end of the ring buffer
inline constexpr Field<std::uint8_t> kRowsMinusOne{0x84};      // 40:84
inline constexpr Field<std::uint8_t> kVideoModeOptions{0x87};  // 40:87 bit 7: memory kept

inline constexpr std::uint32_t kTicksPerDay = 0x1800B0;

// The keyboard ring buffer as the BIOS keeps it: head and tail are offsets in segment 0040h,
// the buffer runs from the word at 40:80 to the word at 40:82, empty when head equals tail.
class KeyRing {
  public:
    explicit KeyRing(Memory& memory) : bda_(memory, kSegment) {}

    [[nodiscard]] bool empty() const { return bda_.get(kKeyHead) == bda_.get(kKeyTail); }
    [[nodiscard]] bool full() const { return advance(bda_.get(kKeyTail)) == bda_.get(kKeyHead); }
    [[nodiscard]] std::uint16_t peek() const {
        return bda_.memory().read16(bda_.at(bda_.get(kKeyHead)));
    }
    std::uint16_t pop() {
        const std::uint16_t key = peek();
        bda_.set(kKeyHead, advance(bda_.get(kKeyHead)));
        return key;
    }
    // Empties the buffer whatever its head and tail hold, as a flush does.
    void clear() { bda_.set(kKeyHead, bda_.get(kKeyTail)); }
    // Returns false, leaving the buffer as it was, when it is full.
    bool push(std::uint16_t key) {
        const std::uint16_t tail = bda_.get(kKeyTail);
        const std::uint16_t next = advance(tail);
        if (next == bda_.get(kKeyHead)) return false;
        bda_.memory().write16(bda_.at(tail), key);
        bda_.set(kKeyTail, next);
        return true;
    }

  private:
    [[nodiscard]] std::uint16_t advance(std::uint16_t offset) const {
        const auto next = static_cast<std::uint16_t>(offset + 2);
        return next >= bda_.get(kKeyBufferLast) ? bda_.get(kKeyBufferFirst) : next;
    }
    SegmentView bda_;
};

}  // namespace tsrdesk::platform::bda
