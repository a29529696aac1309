// The 286's two-byte system instructions (0F xx) as real mode has them, and the handler of
// undefined opcodes.
#include <cstdint>

#include "cpu/opcode_table.h"
#include "cpu/ops.h"

namespace tsrdesk::cpu {

void invalid_opcode(Core& c, Bytes) {
    // The 8086 has no invalid-opcode interrupt; its few undefined group encodings do nothing
    // that any program relies on.
    if (c.is286) throw Exception{6, true};
}

namespace {

constexpr std::uint16_t kMswPe = 0x0001;  // protection enable
constexpr std::uint16_t kMswTs = 0x0008;  // task switched

// SGDT/SIDT store the limit and the 24-bit base; the 286 writes FFh as the sixth byte.
void store_table(Core& c, const Operand& o, std::uint32_t base, std::uint16_t limit) {
    c.write16(o.seg, o.off, limit);
    c.write16(o.seg, static_cast<std::uint16_t>(o.off + 2), static_cast<std::uint16_t>(base));
    c.write16(o.seg, static_cast<std::uint16_t>(o.off + 4),
              static_cast<std::uint16_t>(0xFF00 | ((base >> 16) & 0xFF)));
}
void load_table(Core& c, const Operand& o, std::uint32_t& base, std::uint16_t& limit) {
    limit = c.read16(o.seg, o.off);
    const std::uint16_t low = c.read16(o.seg, static_cast<std::uint16_t>(o.off + 2));
    const std::uint8_t high = c.read8(o.seg, static_cast<std::uint16_t>(o.off + 4));
    base = (static_cast<std::uint32_t>(high) << 16) | low;
}

// 0F 01: `m` holds the ModRM byte and what follows it; the instruction began at `start`.
void group7(Core& c, Bytes m, std::uint16_t start) {
    const std::uint8_t modrm = byte_of(m, 0);
    const unsigned reg = (modrm >> 3) & 7;
    const bool memory = (modrm >> 6) != 3;
    if (reg == 5 || reg == 7 || (reg < 4 && !memory)) throw Exception{6, true};
    const Operand o = c.decode<true>(m);
    c.advance(2u + o.length);
    c.charge(FormClocks{kClocks286.system, kClocks286.system}, o);
    switch (reg) {
        case 0:
            store_table(c, o, c.gdt_base, c.gdt_limit);
            break;
        case 1:
            store_table(c, o, c.idt_base, c.idt_limit);
            break;
        case 2:
            load_table(c, o, c.gdt_base, c.gdt_limit);
            break;
        case 3:
            load_table(c, o, c.idt_base, c.idt_limit);
            break;
        case 4:
            c.put16(o, c.msw);
            break;
        default: {
            // LMSW: PE, once set, cannot be cleared; setting it enters protected mode.
            const std::uint16_t v = c.get16(o);
            if (v & kMswPe)
                c.fault("LMSW sets PE (protected mode) at " + to_string(FarPtr{c.r->cs, start}) +
                        ": the machine runs real mode only");
            c.msw = static_cast<std::uint16_t>((c.msw & ~0x000F) | (v & 0x000F) | (c.msw & kMswPe));
            break;
        }
    }
}

// The instruction began at `start` (its prefixes included); the 0F is at IP.
void two_byte(Core& c, Bytes b) {
    const std::uint16_t start = c.instruction_start();
    switch (byte_of(b, 1)) {
        case 0x01:
            return group7(c, b >> 16, start);
        case 0x05:
            c.advance(2);
            c.fault("LOADALL at " + to_string(FarPtr{c.r->cs, start}) +
                    ": the machine does not support it");
        case 0x06:
            c.advance(2);
            c.msw = static_cast<std::uint16_t>(c.msw & ~kMswTs);
            c.spend(kClocks286.system);
            return;
        default:
            // 0F 00 (SLDT, STR, LLDT, LTR, VERR, VERW), LAR and LSL have no real-mode form.
            throw Exception{6, true};
    }
}

}  // namespace

void install_system(OpcodeTable& t, Model model) {
    if (model != Model::I80286) return;
    t.set(0x0F, two_byte, nullptr, Args::TwoByte);
}

}  // namespace tsrdesk::cpu
