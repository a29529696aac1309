// The opcode table of each processor model, built once from the handler groups.
#include "cpu/opcode_table.h"

#include "cpu/ops.h"

namespace tsrdesk::cpu {

namespace {

OpcodeTable build(Model model) {
    OpcodeTable t;
    for (unsigned op = 0; op < 256; ++op)
        t.set(static_cast<std::uint8_t>(op), invalid_opcode, nullptr, Args::None);
    install_alu(t, model);
    install_moves(t, model);
    install_control(t, model);
    install_strings(t, model);
    install_system(t, model);
    return t;
}

}  // namespace

const OpcodeTable& opcode_table(Model model) {
    static const OpcodeTable table_286 = build(Model::I80286);
    static const OpcodeTable table_8086 = build(Model::I8086);
    return model == Model::I80286 ? table_286 : table_8086;
}

}  // namespace tsrdesk::cpu
