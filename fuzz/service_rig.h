// A machine with the three resident programs, for the fuzz targets of the services. The
// routines the programs call back (the line editor's key source and deletion hook, the
// application callback) and the hooks a run may put on INT 08h, 09h and 16h answer from the
// fuzz input, so the editor, the menu and the dialogs get past their first key.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "fuzz/fuzz_input.h"
#include "platform/machine.h"

namespace tsrdesk::fuzz {

using platform::FarPtr;
using platform::Machine;
using platform::Registers;

// The profile of the rigs: an AT or an XT, with the limits of waits that nothing can end kept
// short, so that a run that finds one ends in a moment.
platform::MachineProfile rig_profile(FuzzInput& in);

class ServiceRig {
  public:
    explicit ServiceRig(FuzzInput& in);

    [[nodiscard]] Machine& machine() { return *machine_; }
    // 64 KiB for the records, texts and buffers that calls point to.
    [[nodiscard]] std::uint16_t data() const { return data_; }
    // 64 KiB more, for an AlarmListBlock and its entries.
    [[nodiscard]] std::uint16_t second() const { return second_; }
    [[nodiscard]] FarPtr key_source() const { return key_source_; }
    [[nodiscard]] FarPtr delete_hook() const { return delete_hook_; }
    [[nodiscard]] FarPtr callback() const { return callback_; }

    // The key the line editor's key source gives once the input has run out or after too
    // many keys; without one it ends the call with a fault.
    void set_last_key(std::optional<std::uint16_t> key) { last_key_ = key; }

    // Registers of a caller outside the machine, DS = ES = data().
    [[nodiscard]] Registers registers() const;
    // Registers from the input: words, AH from `functions`, segments mostly data().
    Registers random_registers(std::uint8_t functions);

    // Keeps the memory that a call of INT n with `r` writes inside data() and second(): the
    // line editor's field block (60h/01h at DS:SI, whose text the rig keeps there too) and the
    // screen save buffer (60h/08h at DS:SI). A call that wrote the vector table or a program's
    // image would leave the machine in a state no check could judge.
    void confine(std::uint8_t vector, Registers& r) const;

    // INT n with `r`. A MachineFault is an allowed answer (nullopt), and so is a call ended
    // after 30 s of virtual time. Whatever the answer, no routine frame may be left active;
    // and when the call began on a machine no code of the input's had run on, with its IRQ
    // handlers intact, nothing may be left in service at the interrupt controllers.
    std::optional<Registers> call(std::uint8_t vector, Registers r);

    // An offset for a record or a text: anywhere, or within 64 bytes of the segment's end.
    std::uint16_t offset();
    // A key as the line editor's key source gives it, or as the BIOS buffers it.
    std::uint16_t editor_key();
    std::uint16_t bios_key();
    // Queues a few key events for the keyboard: strokes, shift and lock keys, Insert.
    void queue_keys();
    // Writes a run of input bytes into data() or second() at offset().
    void poke();
    // Lets some virtual time pass, up to a few seconds.
    void idle();
    // How often a routine called back has done something besides answering.
    [[nodiscard]] int side_actions() const { return side_actions_; }
    // Whether INT 60h's function 03h would call an application callback other than the rig's:
    // code that the input pointed function 02h at, the application's own, which may write
    // anything.
    [[nodiscard]] bool calls_foreign_callback() const;
    // Whether a check may still pin a change of memory on the service called: only while no
    // machine code has run. The programs, the BIOS, DOS and the rig's routines are all native,
    // so machine code is the input's own (an application callback, a key source or a hook
    // that it pointed somewhere, a table entry or a vector that a call wrote over), and it may
    // write anything, at once or at a later tick.
    [[nodiscard]] bool judges_memory() const { return machine_->cpu().clocks() == native_clocks_; }

    // Whether the vectors that a hardware interrupt goes through before its end of interrupt
    // (the IRQs' own, and 1Ch, 15h, 1Bh, 05h and 4Ah, which the BIOS's handlers call) hold
    // what they held once the rig was set up. A handler the input puts there may never give
    // the end of interrupt, on a real PC as here, and then its IRQ stays in service.
    [[nodiscard]] bool irq_handlers_intact() const;

  private:
    static constexpr std::array<std::uint8_t, 21> kIrqVectors = {
        0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x70, 0x71, 0x72,
        0x73, 0x74, 0x75, 0x76, 0x77, 0x1C, 0x15, 0x1B, 0x05, 0x4A};

    void install_hooks();
    // What a routine called back by a program does besides answering: mostly nothing,
    // sometimes a nested call of a service, a key, a poke or a moment of time.
    void side_action(const Registers& at);
    void int16_hook(Registers& r);

    FuzzInput& in_;
    std::unique_ptr<Machine> machine_;
    std::uint16_t data_ = 0;
    std::uint16_t second_ = 0;
    FarPtr key_source_, delete_hook_, callback_;
    // The handlers the rig's hooks pass calls on to: what the vectors held once the programs
    // were loaded.
    FarPtr previous_int08_, previous_int09_, previous_int16_;
    std::optional<std::uint16_t> last_key_;
    int keys_given_ = 0;
    int last_keys_given_ = 0;
    int nesting_ = 0;
    int side_actions_ = 0;
    std::int64_t native_clocks_ = 0;  // the CPU's clocks once the rig was set up
    std::array<FarPtr, kIrqVectors.size()> irq_handlers_{};
    int calls_ = 0;
    int call_under_way_ = 0;  // the number of the call() under way, 0 between calls
};

}  // namespace tsrdesk::fuzz
