// The DOS calls of the desk.
#include "desk/shell/calls/dos_calls.h"

#include <string>

#include "platform/machine_fault.h"
#include "platform/resident.h"

namespace tsrdesk::shell {

DosDate dos_date(const Caller& caller) {
    const Registers r = caller.call(0x21, 0x2A00);
    return {r.cx, r.dh(), r.dl(), r.al()};
}

void set_dos_date(const Caller& caller, int year, int month, int day) {
    Registers r = caller.registers();
    r.ax = 0x2B00;
    r.cx = static_cast<std::uint16_t>(year);
    r.dx = Registers::word(static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day));
    caller.call(0x21, r);
}

bool resize_own_block(const Caller& caller, std::uint16_t paragraphs) {
    Registers r = caller.registers();
    r.ax = 0x4A00;
    r.es = caller.segment();
    r.bx = paragraphs;
    return !caller.call(0x21, r).flag(platform::Flag::Carry);
}

void print(const Caller& caller, std::string_view text) {
    for (const char c : text) {
        Registers r = caller.registers();
        r.ax = 0x0200;
        r.set_dl(static_cast<std::uint8_t>(c));
        caller.call(0x21, r);
    }
}

void exit_program(const Caller& caller, std::uint8_t code) {
    caller.call(0x21, static_cast<std::uint16_t>(0x4C00 | code));
    throw platform::MachineFault("DOS did not end the desk on INT 21h function 4Ch");
}

bool has_signature(const Caller& caller, std::uint8_t vector, std::string_view signature) {
    const FarPtr handler =
        platform::resident::get_vector(caller.machine(), caller.registers(), vector);
    if (handler == FarPtr{}) return false;
    const auto bytes = caller.memory().read_bytes(handler.plus(-static_cast<int>(signature.size())),
                                                  signature.size());
    return std::string(bytes.begin(), bytes.end()) == signature;
}

}  // namespace tsrdesk::shell
