// Power-on set-up: BIOS data area, ROM entry points, vector table, interrupt masks, video.
#include "platform/bda.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/memory_map.h"

namespace tsrdesk::platform::bios {

namespace {

void install_entry(Machine& m, std::uint16_t offset, Routine routine,
                   std::initializer_list<std::uint8_t> vectors) {
    const FarPtr at{memory_map::kBiosSegment, offset};
    m.memory().write8(at, 0xCF);  // IRET: the byte a disassembler would find at the entry
    m.add_routine(at, std::move(routine));
    for (const auto v : vectors)
        m.set_vector(v, at);
}

// The power-on test of the printer ports: AAh is written to each candidate's data latch and
// read back, and a port that holds it is listed at 40:08 onwards. The latch keeps AAh
// afterwards, as on a real PC, so data bit 1 rests high from power-on: a cable joined to the
// port finds the transfer's clock line idle before any program has touched it. Returns the
// number of ports found.
int probe_printer_ports(Machine& m) {
    constexpr std::uint8_t kProbe = 0xAA;
    const SegmentView bda = m.segment(bda::kSegment);
    int found = 0;
    for (ParallelPort& port : m.parallel_ports()) {
        port.write_port(port.base(), kProbe);
        if (port.read_port(port.base()) == kProbe) bda.set(bda::printer_base(found++), port.base());
    }
    return found;
}

void fill_data_area(Machine& m) {
    const SegmentView bda = m.segment(bda::kSegment);
    const auto& profile = m.profile();
    for (std::size_t i = 0; i < profile.serial_ports.size(); ++i)
        bda.set(bda::serial_base(static_cast<int>(i)), profile.serial_ports[i].base);
    const int printers = probe_printer_ports(m);
    // Equipment: diskette drive, 80x25 colour display, then the port counts.
    const auto equipment = static_cast<std::uint16_t>(
        0x0001 | 0x0020 | (profile.serial_ports.size() << 9) | (printers << 14));
    bda.set(bda::kEquipment, equipment);
    bda.set(bda::kMemoryKiB, profile.memory_kib);
    bda.set(bda::kKeyBufferFirst, bda::kKeyBufferStart);
    bda.set(bda::kKeyBufferLast, bda::kKeyBufferEnd);
    bda.set(bda::kKeyHead, bda::kKeyBufferStart);
    bda.set(bda::kKeyTail, bda::kKeyBufferStart);
    // The tick count starts at the real-time clock's time of day, not at zero.
    const CalendarTime t = m.rtc().time();
    const std::uint64_t seconds =
        static_cast<std::uint64_t>(t.hour * 3600 + t.minute * 60 + t.second);
    bda.set(bda::kTickCount, static_cast<std::uint32_t>(seconds * kPitHz / 65536));
}

}  // namespace

void install(Machine& m) {
    install_entry(m, kDummyEntry, Routine::nothing(), {});
    for (int v = 0x00; v < 0x20; ++v)
        m.set_vector(static_cast<std::uint8_t>(v), FarPtr{memory_map::kBiosSegment, kDummyEntry});
    for (int v = 0x70; v < 0x78; ++v)
        m.set_vector(static_cast<std::uint8_t>(v), FarPtr{memory_map::kBiosSegment, kDummyEntry});
    m.set_vector(0x4A, FarPtr{memory_map::kBiosSegment, kDummyEntry});

    install_entry(m, kDivideErrorEntry, divide_error, {0x00});
    if (m.profile().cpu == cpu::Model::I80286) {
        install_entry(m, kInvalidOpcodeEntry, invalid_opcode, {0x06});
        install_entry(m, kOverrunEntry, segment_overrun, {0x0D});
    }
    install_entry(m, kTimerEntry, timer_interrupt, {0x08});
    install_entry(m, kKeyboardIrqEntry, keyboard_interrupt, {0x09});
    install_entry(m, kVideoEntry, video_service, {0x10});
    install_entry(
        m, kEquipmentEntry,
        [](Machine& mm, Registers& r) { r.ax = mm.segment(bda::kSegment).get(bda::kEquipment); },
        {0x11});
    install_entry(
        m, kMemorySizeEntry,
        [](Machine& mm, Registers& r) { r.ax = mm.segment(bda::kSegment).get(bda::kMemoryKiB); },
        {0x12});
    install_entry(m, kKeyboardEntry, keyboard_service, {0x16});
    install_entry(m, kPrinterEntry, printer_service, {0x17});
    install_entry(m, kClockEntry, clock_service, {0x1A});
    install_entry(m, kRtcIrqEntry, rtc_interrupt, {0x70});

    m.memory().write8(FarPtr{memory_map::kBiosSegment, kModelByteOffset}, m.profile().model_byte);
    fill_data_area(m);
    m.keyboard().set_room_check([&m] { return !bda::KeyRing(m.memory()).full(); });

    // Timer, keyboard and the cascade open on the master; the slave opens IRQ 8 when an alarm
    // is set.
    m.pic().write_port(0x21, 0xF8);
    m.pic().write_port(0xA1, 0xFF);
    set_video_mode(m, 0x03);
}

}  // namespace tsrdesk::platform::bios
