// Printing a register file.
#include "cpu/registers.h"

namespace tsrdesk::cpu {

std::string to_string(const Registers& r) {
    const auto field = [](const char* name, std::uint16_t v) {
        return std::string(name) + "=" + hex(v, 4) + " ";
    };
    std::string text = field("AX", r.ax) + field("BX", r.bx) + field("CX", r.cx) +
                       field("DX", r.dx) + field("SI", r.si) + field("DI", r.di) +
                       field("BP", r.bp) + field("SP", r.sp) + field("CS", r.cs) +
                       field("DS", r.ds) + field("ES", r.es) + field("SS", r.ss) +
                       field("IP", r.ip) + "FLAGS=" + hex(r.flags, 4);
    return text;
}

}  // namespace tsrdesk::cpu
