// DOS services: vectors, date and time, memory blocks, terminate and stay resident, loading.
#include "platform/dos.h"

#include "platform/bda.h"
#include "platform/machine.h"
#include "platform/memory_map.h"
#include "platform/text_format.h"

namespace tsrdesk::platform {

namespace {

constexpr std::uint16_t kPspParagraphs = 0x10;
constexpr std::uint16_t kMinimumResidentParagraphs = 6;
constexpr std::size_t kMaxImageBytes = 0xFE00;  // what fits a 64 KiB segment with PSP and stack

void set_carry_error(Machine& m, Registers& r, MemoryArena::Error e) {
    r.ax = static_cast<std::uint16_t>(e);
    m.set_returned_flag(r, Flag::Carry, true);
}

}  // namespace

Dos::Dos(Machine& machine)
    : machine_(machine),
      arena_(machine.memory(), memory_map::kFirstMemoryBlock, memory_map::kMemoryTop) {
    arena_.initialise();
    const auto install = [&](std::uint16_t offset, Routine routine) {
        const FarPtr at{memory_map::kDosSegment, offset};
        machine.memory().write8(at, 0xCF);
        machine.add_routine(at, std::move(routine));
        return at;
    };
    const FarPtr idle = install(kIdleEntry, Routine::nothing());
    for (int v = 0x22; v < 0x30; ++v)
        machine.set_vector(static_cast<std::uint8_t>(v), idle);
    machine.set_vector(
        0x20, install(kInt20Entry, [this](Machine&, Registers& r) { terminate(r, 0, false, 0); }));
    machine.set_vector(0x21, install(kInt21Entry, [this](Machine&, Registers& r) { service(r); }));
    const CalendarTime t = machine.rtc().time();
    date_ = std::chrono::sys_days{std::chrono::year_month_day{
        std::chrono::year{t.year}, std::chrono::month{static_cast<unsigned>(t.month)},
        std::chrono::day{static_cast<unsigned>(t.day)}}};
}

void Dos::refresh_date() {
    // DOS asks the BIOS through the vector, as the real one does: whoever read the midnight
    // flag before DOS did has taken the day away.
    Registers r = machine_.running_registers();
    r.ax = 0x0000;
    machine_.interrupt(0x1A, r);
    if (r.al() != 0) date_ += std::chrono::days{1};
}

std::chrono::year_month_day Dos::date() {
    refresh_date();
    return std::chrono::year_month_day{date_};
}

void Dos::get_time(Registers& r) {
    refresh_date();
    const std::uint32_t ticks = machine_.segment(bda::kSegment).get(bda::kTickCount);
    const std::uint64_t hundredths = static_cast<std::uint64_t>(ticks) * 65536 * 100 / kPitHz;
    r.set_ch(static_cast<std::uint8_t>(hundredths / 360000 % 24));
    r.set_cl(static_cast<std::uint8_t>(hundredths / 6000 % 60));
    r.set_dh(static_cast<std::uint8_t>(hundredths / 100 % 60));
    r.set_dl(static_cast<std::uint8_t>(hundredths % 100));
}

void Dos::print_character(Registers& regs, std::uint8_t ch) {
    Registers r = regs;
    r.ax = Registers::word(0x0E, ch);
    r.bx = 0;
    machine_.interrupt(0x10, r);
}

void Dos::terminate(Registers& regs, std::uint8_t code, bool resident, std::uint16_t paragraphs) {
    if (psp_stack_.empty())
        throw MachineFault("INT 21h from " + to_string(FarPtr{regs.cs, regs.ip}) +
                           ": terminate called while no program is running");
    throw ProgramExit{psp_stack_.back(), code, resident, paragraphs};
}

std::optional<std::uint16_t> Dos::allocate(std::uint16_t paragraphs) {
    const auto result = arena_.allocate(paragraphs, MemoryArena::kOwnerSystem);
    if (result.error != MemoryArena::Error::None) return std::nullopt;
    return result.segment;
}

MemoryArena::Error Dos::free_block(std::uint16_t segment) {
    std::uint16_t paragraphs = 0;
    const auto e = arena_.free(segment, paragraphs);
    if (e == MemoryArena::Error::None)
        machine_.remove_routines(
            FarPtr{segment, 0}.linear(),
            LinearAddress{(static_cast<std::uint32_t>(segment) + paragraphs) * 16});
    return e;
}

MemoryArena::Result Dos::resize_block(std::uint16_t segment, std::uint16_t paragraphs) {
    std::uint16_t old = 0;
    const auto result = arena_.resize(segment, paragraphs, old);
    if (result.error == MemoryArena::Error::None && paragraphs < old)
        machine_.remove_routines(
            LinearAddress{(static_cast<std::uint32_t>(segment) + paragraphs) * 16},
            LinearAddress{(static_cast<std::uint32_t>(segment) + old) * 16});
    return result;
}

// INT 21h. 02h print DL; 09h print the "$"-terminated string at DS:DX; 25h vector AL = DS:DX;
// 2Ah date: CX year, DH month, DL day, AL weekday (0 = Sunday); 2Bh set date (AL = 00h, or
// FFh if invalid); 2Ch time: CH:CL:DH hours, minutes, seconds, DL hundredths; 30h version
// AL.AH; 31h stay resident with AL exit code, keeping DX paragraphs from the PSP; 35h ES:BX =
// vector AL; 48h allocate BX paragraphs, AX = segment; 49h free ES; 4Ah resize ES to BX; 4Ch
// terminate with AL; 62h BX = PSP. Memory calls report errors with CF set and the code in AX
// (BX = the largest size possible for 48h/4Ah); other unknown functions set CF, AX = 0001h.
void Dos::service(Registers& r) {
    r.set_flag(Flag::Interrupt, true);
    machine_.elapse(machine_.profile().dos_call);
    const auto clear_carry = [&] { machine_.set_returned_flag(r, Flag::Carry, false); };
    switch (r.ah()) {
        case 0x02:
            print_character(r, r.dl());
            r.set_al(r.dl());
            break;
        case 0x09: {
            FarPtr at{r.ds, r.dx};
            for (int i = 0; i < 0xFFFF; ++i, at = at.plus(1)) {
                const std::uint8_t c = machine_.memory().read8(at);
                if (c == '$') break;
                print_character(r, c);
            }
            r.set_al('$');
            break;
        }
        case 0x25:
            machine_.set_vector(r.al(), FarPtr{r.ds, r.dx});
            break;
        case 0x35: {
            const FarPtr v = machine_.vector(r.al());
            r.es = v.segment;
            r.bx = v.offset;
            break;
        }
        case 0x2A: {
            const std::chrono::year_month_day ymd = date();
            r.cx = static_cast<std::uint16_t>(static_cast<int>(ymd.year()));
            r.set_dh(static_cast<std::uint8_t>(unsigned(ymd.month())));
            r.set_dl(static_cast<std::uint8_t>(unsigned(ymd.day())));
            r.set_al(static_cast<std::uint8_t>(std::chrono::weekday{date_}.c_encoding()));
            break;
        }
        case 0x2B: {
            const std::chrono::year_month_day ymd{
                std::chrono::year{r.cx}, std::chrono::month{r.dh()}, std::chrono::day{r.dl()}};
            if (!ymd.ok() || r.cx < 1980 || r.cx > 2099) {
                r.set_al(0xFF);
                break;
            }
            refresh_date();
            date_ = std::chrono::sys_days{ymd};
            r.set_al(0x00);
            break;
        }
        case 0x2C:
            get_time(r);
            break;
        case 0x30:
            r.ax = 0x0005;
            r.bx = 0;
            r.cx = 0;
            break;
        case 0x31:
            terminate(r, r.al(), true, r.dx);
            break;
        case 0x4C:
            terminate(r, r.al(), false, 0);
            break;
        case 0x48: {
            const auto result =
                arena_.allocate(r.bx, current_psp() ? current_psp() : MemoryArena::kOwnerSystem);
            if (result.error != MemoryArena::Error::None) {
                set_carry_error(machine_, r, result.error);
                r.bx = result.largest;
                break;
            }
            r.ax = result.segment;
            clear_carry();
            break;
        }
        case 0x49: {
            const auto e = free_block(r.es);
            if (e != MemoryArena::Error::None) {
                set_carry_error(machine_, r, e);
                break;
            }
            clear_carry();
            break;
        }
        case 0x4A: {
            const auto result = resize_block(r.es, r.bx);
            if (result.error != MemoryArena::Error::None) {
                set_carry_error(machine_, r, result.error);
                if (result.error == MemoryArena::Error::InsufficientMemory) r.bx = result.largest;
                break;
            }
            clear_carry();
            break;
        }
        case 0x62:
            r.bx = current_psp();
            break;
        default:
            set_carry_error(machine_, r, static_cast<MemoryArena::Error>(1));
            break;
    }
}

void Dos::free_program_blocks(std::uint16_t psp) {
    std::vector<MemoryArena::Block> blocks;
    if (arena_.blocks(blocks) != MemoryArena::Error::None) return;
    for (const auto& b : blocks)
        if (b.owner == psp) free_block(b.segment);
}

ProgramResult Dos::exec(std::unique_ptr<Program> program) {
    const std::vector<std::uint8_t> image = program->image();
    const std::string name = program->name();
    if (image.size() > kMaxImageBytes)
        throw MachineFault("cannot load " + name + ": its image has " +
                           std::to_string(image.size()) + " bytes, more than the " +
                           std::to_string(kMaxImageBytes) + " that fit one segment");
    const auto needed =
        static_cast<std::uint16_t>(kPspParagraphs + (image.size() + 0x100 + 15) / 16);
    // Like a .COM program, it gets the largest free block.
    const std::uint16_t largest = arena_.largest_free();
    if (largest < needed)
        throw MachineFault("cannot load " + name + ": it needs " + std::to_string(needed) +
                           " paragraphs, the largest free block has " + std::to_string(largest));
    const auto block = arena_.allocate(largest, MemoryArena::kOwnerSystem);
    if (block.error != MemoryArena::Error::None)
        throw MachineFault("cannot load " + name + ": the DOS memory arena is damaged");
    const std::uint16_t psp = block.segment;
    // The block belongs to the program itself, as DOS records it.
    arena_.set_owner(psp, psp);
    arena_.set_name(psp, name.substr(0, 8));

    Memory& mem = machine_.memory();
    mem.fill(FarPtr{psp, 0}, 0x100, 0);
    mem.write8(FarPtr{psp, 0x00}, 0xCD);  // INT 20h
    mem.write8(FarPtr{psp, 0x01}, 0x20);
    mem.write16(FarPtr{psp, 0x02}, static_cast<std::uint16_t>(psp + largest));
    mem.write16(FarPtr{psp, 0x16}, current_psp());
    mem.write8(FarPtr{psp, 0x81}, 0x0D);  // empty command tail
    mem.write_bytes(FarPtr{psp, 0x100}, image);

    Registers regs;
    regs.cs = regs.ds = regs.es = regs.ss = psp;
    const std::uint32_t block_bytes = static_cast<std::uint32_t>(largest) * 16;
    regs.sp = block_bytes >= 0x10000 ? 0xFFFE : static_cast<std::uint16_t>(block_bytes - 2);
    regs.set_flag(Flag::Interrupt, true);
    machine_.push16(regs, 0x0000);  // a near RET goes to PSP:0000, INT 20h

    Program& running = *program;
    programs_.push_back(std::move(program));
    psp_stack_.push_back(psp);
    ProgramResult result{psp, 0, false, 0};
    try {
        machine_.enter(FarPtr{psp, 0x100}, regs, [&](Registers& r) { running.start(machine_, r); });
    } catch (const ProgramExit& exit) {
        if (exit.psp != psp) {
            psp_stack_.pop_back();
            throw;
        }
        result.exit_code = exit.code;
        result.resident = exit.resident;
        result.paragraphs_kept = exit.paragraphs;
    } catch (...) {
        // A program that fails on its way in gives its memory back, as a terminated one does.
        psp_stack_.pop_back();
        free_program_blocks(psp);
        throw;
    }
    psp_stack_.pop_back();

    if (result.resident) {
        const auto keep = std::max(result.paragraphs_kept, kMinimumResidentParagraphs);
        if (resize_block(psp, keep).error != MemoryArena::Error::None)
            result.paragraphs_kept = largest;
        else
            result.paragraphs_kept = keep;
    } else {
        free_program_blocks(psp);
    }
    return result;
}

}  // namespace tsrdesk::platform
