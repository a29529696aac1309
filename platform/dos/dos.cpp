// DOS's vectors, the INT 21h dispatcher and the small interrupts around it.
#include "platform/dos.h"

#include "platform/bda.h"
#include "platform/machine.h"
#include "platform/memory_map.h"
#include "platform/text_format.h"

namespace tsrdesk::platform {

namespace {

// While a DOS call runs, the InDOS byte counts it, as resident programs that want to call DOS
// from an interrupt look there first.
class InDos {
  public:
    InDos(Memory& memory, FarPtr flag) : memory_(memory), flag_(flag), before_(memory.read8(flag)) {
        memory_.write8(flag_, static_cast<std::uint8_t>(before_ + 1));
    }
    ~InDos() { memory_.write8(flag_, before_); }
    InDos(const InDos&) = delete;
    InDos& operator=(const InDos&) = delete;

  private:
    Memory& memory_;
    FarPtr flag_;
    std::uint8_t before_;
};

// Functions that programs call from anywhere, and that do not count as being in DOS.
bool leaves_in_dos_alone(std::uint8_t function) {
    return function == 0x33 || function == 0x50 || function == 0x51 || function == 0x59 ||
           function == 0x62;
}

}  // namespace

Dos::Dos(Machine& machine)
    : machine_(machine),
      arena_(machine.memory(), memory_map::kFirstMemoryBlock, memory_map::kMemoryTop) {
    arena_.initialise();
    install_vectors();
    const CalendarTime t = machine.rtc().time();
    date_ = std::chrono::sys_days{std::chrono::year_month_day{
        std::chrono::year{t.year}, std::chrono::month{static_cast<unsigned>(t.month)},
        std::chrono::day{static_cast<unsigned>(t.day)}}};
    dta_ = dos_address(kSystemDta);
    shell_environment_ = {{"COMSPEC", "C:\\COMMAND.COM"}, {"PATH", "C:\\"}, {"PROMPT", "$P$G"}};
    code_runner_ = [](Machine& m, Registers& r) { m.enter(FarPtr{r.cs, r.ip}, r); };
}

Dos::~Dos() = default;

FarPtr Dos::dos_address(std::uint16_t offset) const {
    return FarPtr{memory_map::kDosSegment, offset};
}

void Dos::install_vectors() {
    Memory& mem = machine_.memory();
    const auto install = [&](std::uint16_t offset, Routine routine) {
        const FarPtr at = dos_address(offset);
        mem.write8(at, 0xCF);  // IRET, as the bytes of a handler end
        machine_.add_routine(at, std::move(routine));
        return at;
    };
    const FarPtr idle = install(kIdleEntry, Routine::nothing());
    for (int v = 0x22; v < 0x30; ++v)
        machine_.set_vector(static_cast<std::uint8_t>(v), idle);
    machine_.set_vector(0x20, install(kInt20Entry, [this](Machine&, Registers& r) {
                            terminate(r, 0, kEndedNormally, 0);
                        }));
    machine_.set_vector(0x21, install(kInt21Entry, [this](Machine&, Registers& r) { service(r); }));
    // INT 22h: where a program the shell started goes when it ends.
    machine_.set_vector(0x22, install(kShellReturn, [this](Machine&, Registers& r) {
                            terminate(r, 0, kEndedNormally, 0);
                        }));
    // INT 23h: Ctrl-Break ends the program, as the shell's handler does.
    machine_.set_vector(0x23, install(kInt23Entry, [this](Machine&, Registers& r) {
                            terminate(r, 0, kEndedByBreak, 0);
                        }));
    // INT 24h: a critical error fails the call that met it.
    machine_.set_vector(0x24, install(kInt24Entry, [](Machine&, Registers& r) { r.set_al(3); }));
    // INT 27h: stay resident keeping DX bytes from the PSP on.
    machine_.set_vector(0x27, install(kInt27Entry, [this](Machine&, Registers& r) {
                            terminate(r, 0, kStayedResident,
                                      static_cast<std::uint16_t>((r.dx + 15u) / 16u));
                        }));
    // INT 29h: the console's fast output, the BIOS teletype.
    machine_.set_vector(0x29, install(kInt29Entry, [](Machine& m, Registers& r) {
                            Registers out = r;
                            out.ax = Registers::word(0x0E, r.al());
                            out.bx = 0;
                            m.interrupt(0x10, out);
                        }));
    // The country information's case map: a far routine that upper-cases AL above 7Fh. Code
    // page 437 has no single mapping DOS applies there, so AL comes back as it is.
    mem.write8(dos_address(kCaseMapEntry), 0xCB);  // RETF
    machine_.add_routine(
        dos_address(kCaseMapEntry), [](Machine&, Registers&) {}, ReturnForm::retf());

    // The list of lists: the first memory block's segment in the word before it, the rest
    // what a program that walks DOS's tables expects to find: no pointer leads anywhere.
    mem.write16(dos_address(kFirstBlockWord), memory_map::kFirstMemoryBlock);
    for (std::uint16_t i = 0; i < 0x22; i += 2)
        mem.write16(dos_address(static_cast<std::uint16_t>(kListOfLists + i)), 0xFFFF);
    mem.write16(dos_address(kListOfLists + 0x10), 0x0200);  // largest sector: 512 bytes
    mem.write8(dos_address(kListOfLists + 0x20), 1);        // block devices: C:
    mem.write8(dos_address(kListOfLists + 0x21), 5);        // LASTDRIVE=E
    // The NUL device header at +22h: next FFFF:FFFF, attributes 8004h, name "NUL     ".
    const FarPtr nul = dos_address(kListOfLists + 0x22);
    mem.write32(nul, 0xFFFFFFFF);
    mem.write16(nul.plus(4), 0x8004);
    mem.write16(nul.plus(6), 0);
    mem.write16(nul.plus(8), 0);
    mem.write_bytes(nul.plus(10),
                    std::vector<std::uint8_t>{'N', 'U', 'L', ' ', ' ', ' ', ' ', ' '});
    // PRN's device header, which INT 24h gets in BP:SI for the printer's errors.
    const FarPtr prn = dos_address(kPrinterHeader);
    mem.write32(prn, 0xFFFFFFFF);
    mem.write16(prn.plus(4), 0xA0C0);
    mem.write_bytes(prn.plus(10),
                    std::vector<std::uint8_t>{'P', 'R', 'N', ' ', ' ', ' ', ' ', ' '});
    mem.write8(dos_address(kInDosFlag), 0);
    // Outside callers' handles: 0-4 the standard devices, as a shell's.
    for (std::uint16_t h = 0; h < 20; ++h)
        mem.write8(dos_address(static_cast<std::uint16_t>(kSystemHandles + h)),
                   h < 5 ? static_cast<std::uint8_t>(h) : 0xFF);
    mem.write8(dos_address(kCriticalErrorFlag), 0);
}

void Dos::mount_drive(const std::filesystem::path& folder) {
    drive_.mount(folder);
    current_folder_.clear();
    search_folders_.clear();
    listed_folder_ = kNoListing;
}

void Dos::join_host_streams(HostStreams* streams) {
    streams_ = streams;
    using Stream = HostStreams::Stream;
    const struct {
        std::uint8_t entry;
        Stream stream;
        FileTable::Device device;
    } standard[] = {{FileTable::kStandardInput, Stream::Input, FileTable::Device::HostInput},
                    {FileTable::kStandardOutput, Stream::Output, FileTable::Device::HostOutput},
                    {FileTable::kStandardError, Stream::Error, FileTable::Device::HostError}};
    for (const auto& s : standard) {
        if (!streams || !streams->joined(s.stream)) {
            files_.set_standard(s.entry, FileTable::Device::Console, FileTable::kConsoleInfo);
            continue;
        }
        // A terminal shows as the console device does; a file or pipe as a file on C:.
        files_.set_standard(
            s.entry, s.device,
            streams->is_terminal(s.stream)
                ? FileTable::kConsoleInfo
                : static_cast<std::uint16_t>(FileTable::kDriveC | FileTable::kNotWritten));
    }
}

void Dos::report(const std::string& what) const {
    if (trace_) trace_(what);
}

void Dos::set_error(Registers& regs, DosError e) {
    last_error_ = extended_error(e);
    regs.ax = static_cast<std::uint16_t>(e);
    machine_.set_returned_flag(regs, Flag::Carry, true);
}

void Dos::clear_carry(Registers& regs) {
    machine_.set_returned_flag(regs, Flag::Carry, false);
}

void Dos::unknown_function(Registers& r) {
    const FarPtr caller{machine_.memory().read16(r.stack_top().plus(2)),
                        machine_.memory().read16(r.stack_top())};
    report("INT 21h AH=" + hex(r.ah(), 2) + "h AL=" + hex(r.al(), 2) + "h from " +
           to_string(caller) + ": DOS has no such function; it returns CF=1, AX=0001h");
    set_error(r, DosError::InvalidFunction);
}

// INT 21h: AH selects the function; each group's file says what its functions take and give.
// Errors come back with CF set and the code in AX; a function DOS does not provide gives
// CF = 1, AX = 0001h.
void Dos::service(Registers& r) {
    r.set_flag(Flag::Interrupt, true);
    machine_.elapse(machine_.profile().dos_call);
    const std::uint8_t function = r.ah();
    std::optional<InDos> in_dos;
    if (!leaves_in_dos_alone(function)) in_dos.emplace(machine_.memory(), dos_address(kInDosFlag));
    if (break_checking_ && function > 0x0C) check_break(r);
    switch (function) {
        case 0x01:
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x05:
        case 0x06:
        case 0x07:
        case 0x08:
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
            console_call(r);
            return;
        case 0x00:
        case 0x31:
        case 0x4B:
        case 0x4C:
        case 0x4D:
        case 0x50:
        case 0x51:
        case 0x62:
            process_call(r);
            return;
        case 0x48:
        case 0x49:
        case 0x4A:
        case 0x58:
            memory_call(r);
            return;
        case 0x3C:
        case 0x3D:
        case 0x3E:
        case 0x3F:
        case 0x40:
        case 0x42:
        case 0x44:
        case 0x45:
        case 0x46:
        case 0x57:
        case 0x5A:
        case 0x5B:
        case 0x68:
            handle_call(r);
            return;
        case 0x0D:
        case 0x0E:
        case 0x19:
        case 0x36:
        case 0x39:
        case 0x3A:
        case 0x3B:
        case 0x41:
        case 0x43:
        case 0x47:
        case 0x4E:
        case 0x4F:
        case 0x56:
            drive_call(r);
            return;
        case 0x1A:
        case 0x25:
        case 0x29:
        case 0x2A:
        case 0x2B:
        case 0x2C:
        case 0x2D:
        case 0x2E:
        case 0x2F:
        case 0x30:
        case 0x33:
        case 0x34:
        case 0x35:
        case 0x37:
        case 0x38:
        case 0x52:
        case 0x54:
        case 0x59:
            system_call(r);
            return;
        default:
            unknown_function(r);
            return;
    }
}

}  // namespace tsrdesk::platform
