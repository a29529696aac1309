// Fuzz target: every function of interrupts 60h, 61h and 4Ah with registers and memory from
// the input, keys that really arrive, and routines and hooks that answer. Faults and waits
// that nothing can end are allowed answers; a crash, a sanitizer report, a hang, a frame or an
// interrupt left active, or caller memory changed by a function that only reads it is a
// finding.
#include <cstdint>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/service_rig.h"
#include "platform/text_format.h"
#include "uiserv/field_block.h"

namespace tsrdesk::fuzz {
namespace {

namespace fb = uiserv::field_block;

constexpr int kMaxOperations = 200;

// Functions that write to memory the caller points to: the line editor's text, the screen
// save buffer, the received block, and whatever a foreign application callback writes. The
// alarm handler writes its list block.
bool may_write_caller_memory(const ServiceRig& rig, std::uint8_t vector, std::uint8_t function) {
    if (vector == 0x60)
        return function == 0x01 || function == 0x08 ||
               (function == 0x03 && rig.calls_foreign_callback());
    if (vector == 0x61) return function == 0x30;
    return true;
}

// A FieldBlock at DS:SI whose routines are the rig's, so the editor takes its keys.
void prepare_field_block(ServiceRig& rig, FuzzInput& in, const Registers& r) {
    const platform::SegmentView block = rig.machine().record(FarPtr{r.ds, r.si});
    // The text is edited in place: it stays in the rig's memory.
    block.set(fb::textSegment, in.one_in(2) ? rig.second() : rig.data());
    block.set(fb::keySourceSegment, rig.key_source().segment);
    block.set(fb::keySourceOffset, rig.key_source().offset);
    block.set(fb::deleteHookSegment, rig.delete_hook().segment);
    block.set(fb::deleteHookOffset, rig.delete_hook().offset);
    if (in.one_in(2)) {
        block.set(fb::endKeysSegment, rig.data());
        block.set(fb::endKeysOffset, std::uint16_t{0xFFF0});
        rig.machine().memory().write16(FarPtr{rig.data(), 0xFFF0}, 0x000D);
        rig.machine().memory().write16(FarPtr{rig.data(), 0xFFF2}, 0x0000);
        rig.set_last_key(0x000D);
    } else {
        rig.set_last_key(std::nullopt);
    }
}

// The parts of the data segment where records and texts mostly lie: its start and its end.
std::vector<std::uint8_t> watched_memory(ServiceRig& rig) {
    const platform::Memory& memory = rig.machine().memory();
    std::vector<std::uint8_t> bytes = memory.read_bytes(FarPtr{rig.data(), 0}, 0x800);
    const std::vector<std::uint8_t> end = memory.read_bytes(FarPtr{rig.data(), 0xFF00}, 0x100);
    bytes.insert(bytes.end(), end.begin(), end.end());
    return bytes;
}

void call_service(ServiceRig& rig, FuzzInput& in) {
    static constexpr std::uint8_t kVectors[] = {0x60, 0x60, 0x60, 0x61, 0x61, 0x61, 0x4A};
    const std::uint8_t vector = in.pick(kVectors);
    Registers r = rig.random_registers(vector == 0x60 ? 0x16 : 0x36);
    rig.confine(vector, r);
    const std::uint8_t function = r.ah();
    // The line editor takes its keys from the rig: a key routine found at random in memory
    // could give it keys for ever, as a caller's endless key routine would.
    if (vector == 0x60 && function == 0x01) prepare_field_block(rig, in, r);
    if (vector == 0x60 && function == 0x03 && in.one_in(2)) {
        Registers install = rig.registers();
        install.ax = 0x0200;
        install.dx = in.byte();
        install.es = rig.callback().segment;
        install.bx = rig.callback().offset;
        rig.call(0x60, install);
    }
    // The alarm sound plays until a key: give it one so that it ends at its first pause.
    if (vector == 0x61 && function == 0x15 && r.al() == 0x02) rig.queue_keys();
    // Without a peer a transfer waits out its time-out; most runs have better things to do.
    if (vector == 0x61 && function == 0x30 && !in.one_in(4)) r.set_ah(0x2F);
    if (in.one_in(3)) rig.queue_keys();

    const bool read_only = !may_write_caller_memory(rig, vector, r.ah());
    const int side_actions = rig.side_actions();
    std::vector<std::uint8_t> before;
    if (read_only) before = watched_memory(rig);
    rig.call(vector, r);
    if (read_only && rig.side_actions() == side_actions && rig.judges_memory())
        check(watched_memory(rig) == before, "INT " + platform::hex(vector, 2) +
                                                 "h AH=" + platform::hex(function, 2) +
                                                 "h changed memory it only reads");
}

}  // namespace

void run_target(FuzzInput& in) {
    ServiceRig rig(in);
    for (int op = 0; op < kMaxOperations && !in.empty(); ++op) {
        switch (in.below(8)) {
            case 0:
                rig.poke();
                break;
            case 1:
                rig.queue_keys();
                break;
            case 2:
                rig.idle();
                break;
            default:
                call_service(rig, in);
                break;
        }
    }
}

}  // namespace tsrdesk::fuzz
