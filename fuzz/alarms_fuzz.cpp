// Fuzz target: the clock-alarm handler (INT 4Ah) on alarm queues from the input, with due,
// repeating, garbled and overlapping entries, alarms that arrive while a popup waits, keys
// typed at any moment and direct calls of the handler. Besides crashes and hangs, a finding
// is a queue that grows or points to an entry that was never in it.
#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "alarmpop/layout.h"
#include "fuzz/check.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/service_rig.h"
#include "platform/key_event.h"

namespace tsrdesk::fuzz {
namespace {

namespace layout = alarmpop::layout;
using platform::KeyEvent;

constexpr int kMaxOperations = 12;
constexpr std::size_t kMaxEntries = 24;

// The queue as it stands: its count and the entries its pointer list names.
struct Queue {
    std::uint8_t count = 0;
    std::set<std::uint16_t> entries;
};

Queue read_queue(ServiceRig& rig) {
    const platform::SegmentView block = rig.machine().segment(rig.second());
    Queue q;
    q.count = block.get(layout::alarmCount);
    for (int i = 0; i < q.count; ++i)
        q.entries.insert(block.get(layout::alarm_order(i)));
    return q;
}

std::uint8_t bcd(int v) {
    return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10));
}

// An AlarmListBlock in the rig's second segment; returns whether it is well formed: its
// entries all lie past its pointer list, so that nothing alarmpop writes into an entry can
// change the list. The clock is set a few seconds before 09:01
// on 1991-06-03, and the entries are mostly due at 09:01 that day, some a minute later or
// the next day.
bool write_queue(ServiceRig& rig, FuzzInput& in) {
    platform::Memory& memory = rig.machine().memory();
    const std::uint16_t block = rig.second();
    Registers clock = rig.registers();
    clock.ax = 0x0300;
    clock.cx = 0x0900;
    clock.dx = static_cast<std::uint16_t>(bcd(55 + static_cast<int>(in.below(5))) << 8);
    rig.call(0x1A, clock);
    // The day: mostly one at the end of a month or a year, where the popup's stepping of a
    // repeating entry carries over, in either century.
    struct Day {
        std::uint8_t century, year, month, day;
    };
    static constexpr Day kDays[] = {
        {0x19, 0x91, 0x06, 0x03}, {0x19, 0x99, 0x12, 0x31}, {0x20, 0x00, 0x02, 0x28},
        {0x20, 0x00, 0x02, 0x29}, {0x19, 0x91, 0x01, 0x31}, {0x20, 0x24, 0x02, 0x29},
        {0x19, 0x93, 0x02, 0x28}, {0x20, 0x99, 0x12, 0x31}, {0x19, 0x91, 0x04, 0x30},
        {0x20, 0x23, 0x03, 0x31}, {0x19, 0x96, 0x08, 0x31}, {0x20, 0x01, 0x06, 0x01}};
    Day today = in.pick(kDays);
    if (in.one_in(8)) today = {in.byte(), in.byte(), in.byte(), in.byte()};
    clock.ax = 0x0500;
    clock.cx = static_cast<std::uint16_t>(today.century << 8 | today.year);
    clock.dx = static_cast<std::uint16_t>(today.month << 8 | today.day);
    rig.call(0x1A, clock);
    FarPtr label{block, layout::kLabelText};
    for (const std::uint8_t b : in.run(in.one_in(8) ? 60 : 20)) {
        memory.write8(label, b == 0 ? 'L' : b);
        label = label.plus(1);
    }
    if (!in.one_in(8)) memory.write8(label, 0);
    static constexpr std::uint8_t kCounts[] = {0, 1, 1, 2, 2, 3, 4, 8, 24, 255};
    const std::uint8_t count = in.one_in(8) ? in.byte() : in.pick(kCounts);
    memory.write8(FarPtr{block, layout::alarmCount.offset}, count);
    const std::uint32_t list_end = layout::kAlarmOrder + 2u * count;
    bool well_formed = true;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t entry = static_cast<std::uint16_t>(0x200 + 0x50 * (i % kMaxEntries));
        if (in.one_in(8)) entry = rig.offset();
        if (entry < list_end || entry > 0xFFF0) well_formed = false;
        memory.write16(FarPtr{block, layout::alarm_order(static_cast<int>(i)).offset}, entry);
        if (i >= kMaxEntries) continue;
        const FarPtr e{block, entry};
        const bool garbled = in.one_in(8);
        memory.write8(e.plus(layout::kDay), garbled ? in.byte() : today.day);
        memory.write8(e.plus(layout::kMonth), garbled ? in.byte() : today.month);
        memory.write8(e.plus(layout::kYear), garbled ? in.byte() : today.year);
        memory.write8(e.plus(layout::kHour), garbled ? in.byte() : std::uint8_t{0x09});
        static constexpr std::uint8_t kMinutes[] = {0x00, 0x01, 0x01, 0x01, 0x02};
        memory.write8(e.plus(layout::kMinute), garbled ? in.byte() : in.pick(kMinutes));
        memory.write8(e.plus(layout::kRepeat),
                      in.one_in(8) ? in.byte() : static_cast<std::uint8_t>(in.below(6)));
        FarPtr text = e.plus(layout::kAlarmText);
        for (const std::uint8_t b : in.run(in.one_in(8) ? 120 : 30)) {
            memory.write8(text, b == 0 ? 't' : b);
            text = text.plus(1);
        }
        if (!in.one_in(8)) memory.write8(text, 0);
    }
    // The SystemDataBlock names the block; the clock alarm is set for the first minute.
    Registers r = rig.registers();
    r.ax = 0x2200;
    if (const auto system = rig.call(0x61, r))
        memory.write16(FarPtr{system->ds, layout::alarmListSegment.offset},
                       in.one_in(16) ? in.word() : block);
    r = rig.registers();
    r.ax = 0x0600;
    r.cx = in.one_in(4) ? std::uint16_t{0x0902} : std::uint16_t{0x0901};
    r.dx = 0;
    rig.call(0x1A, r);
    return well_formed;
}

// Keys that arrive at some moment in the next seconds: mostly Esc, which ends a popup.
void type_later(ServiceRig& rig, FuzzInput& in) {
    std::vector<KeyEvent> keys;
    for (std::size_t n = 1 + in.below(3); n > 0; --n)
        keys.push_back(KeyEvent::stroke(in.one_in(3) ? rig.bios_key() : std::uint16_t{0x011B}));
    // Mostly within the next half second; now and then after more than a minute, so that the
    // next minute's alarm comes while the popup still waits and replaces it.
    Machine& m = rig.machine();
    const std::int64_t ticks = in.one_in(6) ? 1100 + static_cast<std::int64_t>(in.below(300))
                                            : static_cast<std::int64_t>(in.below(10));
    m.keyboard().type_at(m.now() + platform::PitClocks{ticks * 65536}, keys);
}

}  // namespace

void run_target(FuzzInput& in) {
    ServiceRig rig(in);
    // The alarm sound plays twenty pairs of tones, polling the keyboard all the while, unless
    // a key ends it: most runs switch it off, so that they spend their time on the queue.
    if (!in.one_in(4)) {
        Registers off = rig.registers();
        off.ax = 0x1807;
        off.dx = 0x0000;
        rig.call(0x61, off);
    }
    const bool well_formed = write_queue(rig, in);
    const Queue first = read_queue(rig);
    const int side_actions = rig.side_actions();
    for (int op = 0; op < kMaxOperations && !in.empty(); ++op) {
        switch (in.below(6)) {
            case 0:
                rig.queue_keys();
                break;
            case 1: {
                Registers r = rig.random_registers(0xFF);
                rig.call(0x4A, r);
                break;
            }
            case 2: {
                // Another alarm, perhaps while a popup still waits.
                Registers r = rig.registers();
                r.ax = 0x0700;
                rig.call(0x1A, r);
                r.ax = 0x0600;
                r.cx = static_cast<std::uint16_t>(0x0900 | bcd(static_cast<int>(in.below(3))));
                r.dx = static_cast<std::uint16_t>(bcd(static_cast<int>(in.below(60))) << 8);
                rig.call(0x1A, r);
                break;
            }
            default:
                type_later(rig, in);
                rig.idle();
                break;
        }
        if (!well_formed || rig.side_actions() != side_actions || !rig.judges_memory()) continue;
        const Queue now = read_queue(rig);
        check(now.count <= first.count, "the alarm queue grew");
        check(std::includes(first.entries.begin(), first.entries.end(), now.entries.begin(),
                            now.entries.end()),
              "the alarm queue points to an entry it never had");
    }
}

}  // namespace tsrdesk::fuzz
