// The console functions 01h-0Ch, which read standard input and write standard output through
// the handles 0 and 1 of the running program, and the console device (CON) behind them when
// the host has not joined them to its own streams: the BIOS keyboard and INT 29h.
#include <sys/stat.h>

#include <algorithm>

#include "platform/bda.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace tsrdesk::platform {

namespace {

constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kReturn = 0x0D;
constexpr std::uint8_t kCtrlC = 0x03;
constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kDelete = 0x7F;
constexpr std::uint8_t kBell = 0x07;
constexpr std::uint8_t kScanF1 = 0x3B;
constexpr std::uint8_t kScanF3 = 0x3D;
constexpr std::uint8_t kScanLeft = 0x4B;
constexpr std::uint8_t kScanRight = 0x4D;
constexpr int kEndOfInput = -1;

// DOS's line editing, shared by function 0Ah and the console's handle reads: keys come from
// `next` (a byte, 0 and a scan code for an extended key, or kEndOfInput), what the person
// sees goes to `echo`. F1 and Right take one character of `templ` (the line before), F3 the
// rest of it, Backspace and Left take one back, Esc starts again. Ends at CR, which is not
// part of the line returned, or at the end of the input.
template <typename Next, typename Echo>
std::vector<std::uint8_t> edit_line(std::size_t max, const std::vector<std::uint8_t>& templ,
                                    Next&& next, Echo&& echo) {
    std::vector<std::uint8_t> line;
    std::size_t from_template = 0;
    const auto put = [&](std::uint8_t c) {
        if (line.size() + 1 >= max) {
            echo(kBell);
            return;
        }
        line.push_back(c);
        if (c < 0x20) {
            echo('^');
            echo(static_cast<std::uint8_t>(c + 0x40));
        } else {
            echo(c);
        }
        ++from_template;
    };
    const auto take_back = [&] {
        if (line.empty()) return;
        const int cells = line.back() < 0x20 ? 2 : 1;
        line.pop_back();
        if (from_template > 0) --from_template;
        for (int i = 0; i < cells; ++i) {
            echo(kBackspace);
            echo(' ');
            echo(kBackspace);
        }
    };
    for (;;) {
        const int c = next();
        if (c == kEndOfInput || c == kReturn) {
            echo(kReturn);
            return line;
        }
        switch (c) {
            case kLineFeed:
                echo(kReturn);
                echo(kLineFeed);
                break;
            case kBackspace:
            case kDelete:
                take_back();
                break;
            case kEscape:
                echo('\\');
                echo(kReturn);
                echo(kLineFeed);
                line.clear();
                from_template = 0;
                break;
            case 0x00: {
                const int scan = next();
                if (scan == kEndOfInput) {
                    echo(kReturn);
                    return line;
                }
                if ((scan == kScanF1 || scan == kScanRight) && from_template < templ.size())
                    put(templ[from_template]);
                else if (scan == kScanF3)
                    while (from_template < templ.size() && line.size() + 1 < max)
                        put(templ[from_template]);
                else if (scan == kScanLeft)
                    take_back();
                break;
            }
            default:
                put(static_cast<std::uint8_t>(c));
                break;
        }
    }
}

}  // namespace

void Dos::ctrl_break(Registers& regs) {
    // DOS shows ^C, then asks INT 23h; a handler that returns lets the program go on.
    for (const std::uint8_t c : {std::uint8_t{'^'}, std::uint8_t{'C'}, kReturn, kLineFeed})
        console_out(regs, c);
    Registers b = regs;
    machine_.interrupt(0x23, b);
}

// Ctrl-C (or Ctrl-Break, buffered as 0000h) waiting in the keyboard buffer is taken from it
// and breaks the program, as DOS looks for it during console calls.
void Dos::check_break(Registers& regs) {
    bda::KeyRing ring(machine_.memory());
    if (ring.empty()) return;
    const std::uint16_t key = ring.peek();
    if ((key & 0xFF) != kCtrlC && key != 0x0000) return;
    ring.pop();
    ctrl_break(regs);
}

std::uint8_t Dos::read_console_key(Registers& regs, bool check_for_break) {
    for (;;) {
        if (pending_scan_) return *std::exchange(pending_scan_, std::nullopt);
        if (bda::KeyRing(machine_.memory()).empty()) {
            // Idle time for resident programs before the wait, as DOS gives it.
            Registers idle = regs;
            machine_.interrupt(0x28, idle);
        }
        Registers k = regs;
        k.ax = 0x0000;
        machine_.interrupt(0x16, k);
        if (check_for_break && (k.al() == kCtrlC || k.ax == 0x0000)) {
            ctrl_break(regs);
            continue;
        }
        if (k.al() == 0x00 || k.al() == 0xE0) {
            pending_scan_ = k.ah();
            return 0x00;
        }
        return k.al();
    }
}

std::size_t Dos::read_console_line(Registers& regs, std::span<std::uint8_t> into) {
    if (console_line_.empty()) {
        const auto con_echo = [&](std::uint8_t c) {
            Registers out = regs;
            out.set_al(c);
            machine_.interrupt(0x29, out);
        };
        std::vector<std::uint8_t> line = edit_line(
            128, {}, [&] { return static_cast<int>(read_console_key(regs, true)); }, con_echo);
        con_echo(kLineFeed);
        // Ctrl-Z at the start of a line is the end of the input.
        if (!line.empty() && line.front() == kCtrlZ) return 0;
        line.push_back(kReturn);
        line.push_back(kLineFeed);
        console_line_ = std::move(line);
    }
    const std::size_t n = std::min(into.size(), console_line_.size());
    std::copy_n(console_line_.begin(), n, into.begin());
    console_line_.erase(console_line_.begin(),
                        console_line_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

std::uint8_t Dos::read_standard_input(Registers& regs, bool check_for_break) {
    FileTable::Entry* in = entry_of(0);
    if (in && in->device == FileTable::Device::Console)
        return read_console_key(regs, check_for_break);
    // Input from a file or the host's stream: its bytes as they are, Ctrl-Z at the end.
    std::uint8_t c = kCtrlZ;
    std::size_t done = 0;
    if (!in || read_entry(regs, *in, std::span(&c, 1), done) != DosError::None || done == 0) {
        input_ended_ = true;
        return kCtrlZ;
    }
    return c;
}

bool Dos::standard_input_waiting() {
    FileTable::Entry* in = entry_of(0);
    if (!in) return false;
    switch (in->device) {
        case FileTable::Device::Console: {
            if (pending_scan_ || !console_line_.empty()) return true;
            Registers k = machine_.running_registers();
            k.ax = 0x0100;
            machine_.interrupt(0x16, k);
            return !k.flag(Flag::Zero);
        }
        case FileTable::Device::HostInput:
            return streams_ && streams_->input_waiting();
        case FileTable::Device::None: {
            struct stat st {};
            return ::fstat(in->fd, &st) == 0 &&
                   in->position < static_cast<std::uint64_t>(st.st_size);
        }
        default:
            return false;
    }
}

void Dos::flush_standard_input() {
    FileTable::Entry* in = entry_of(0);
    if (!in || in->device != FileTable::Device::Console) return;
    pending_scan_.reset();
    console_line_.clear();
    // At once, not key by key: a head a program has set where no step of the ring reaches
    // the tail would never get there.
    bda::KeyRing(machine_.memory()).clear();
}

void Dos::advance_column(std::uint8_t c) {
    if (c == kReturn)
        column_ = 0;
    else if (c == kBackspace)
        column_ = column_ > 0 ? column_ - 1 : 0;
    else if (c >= 0x20)
        ++column_;
}

void Dos::emit(Registers& regs, std::uint8_t c) {
    advance_column(c);
    std::size_t done = 0;
    if (FileTable::Entry* out = entry_of(1)) write_entry(regs, *out, std::span(&c, 1), done, true);
}

void Dos::console_device_write(Registers& regs, std::span<const std::uint8_t> bytes, bool cooked) {
    for (const std::uint8_t c : bytes) {
        if (cooked && c == kTab) {
            static constexpr std::uint8_t kBlank = ' ';
            do {
                console_device_write(regs, std::span(&kBlank, 1), true);
            } while (column_ % 8 != 0);
            continue;
        }
        if (cooked) advance_column(c);
        Registers out = regs;
        out.set_al(c);
        machine_.interrupt(0x29, out);
    }
}

void Dos::console_out(Registers& regs, std::uint8_t c) {
    if (c != kTab) return emit(regs, c);
    // A TAB becomes blanks up to the next multiple of 8 of DOS's column, whatever standard
    // output is.
    do {
        emit(regs, ' ');
    } while (column_ % 8 != 0);
}

// 0Ah: DS:DX = buffer: byte 0 the most characters it takes with the CR, byte 1 the length of
// the line to edit from (the template, at byte 2); on return byte 1 = the characters read
// without the CR, which follows them.
void Dos::buffered_input(Registers& regs) {
    Memory& mem = machine_.memory();
    const FarPtr buffer{regs.ds, regs.dx};
    const std::uint8_t max = mem.read8(buffer);
    if (max == 0) return;
    std::vector<std::uint8_t> templ;
    const std::uint8_t kept = mem.read8(buffer.plus(1));
    for (int i = 0; i < kept && i + 1 < max; ++i) {
        const std::uint8_t c = mem.read8(buffer.plus(2 + i));
        if (c == kReturn) break;
        templ.push_back(c);
    }
    input_ended_ = false;
    const std::vector<std::uint8_t> line = edit_line(
        max, templ,
        [&] {
            const std::uint8_t c = read_standard_input(regs, true);
            return input_ended_ ? kEndOfInput : static_cast<int>(c);
        },
        [&](std::uint8_t c) { console_out(regs, c); });
    mem.write_bytes(buffer.plus(2), line);
    mem.write8(buffer.plus(2 + static_cast<int>(line.size())), kReturn);
    mem.write8(buffer.plus(1), static_cast<std::uint8_t>(line.size()));
}

// 01h read a character with echo, 02h write DL, 03h AUX input, 04h AUX output DL, 05h
// printer output DL, 06h DL = FFh: input without waiting (ZF set and AL = 00h when none,
// else ZF clear and AL the character), other DL: output DL; 07h read without echo or break
// check, 08h read without echo, 09h write the string at DS:DX up to "$", 0Ah buffered input,
// 0Bh AL = FFh when input waits, else 00h; 0Ch flush the keyboard, then function AL (01h,
// 06h, 07h, 08h or 0Ah). Reads of 01h, 08h and 0Ah and writes of 02h and 09h look for
// Ctrl-C; output of 02h, 09h and the echoes turns TAB into blanks. At the end of redirected
// input the read functions give Ctrl-Z (1Ah).
void Dos::console_call(Registers& r) {
    switch (r.ah()) {
        case 0x01: {
            const std::uint8_t c = read_standard_input(r, true);
            r.set_al(c);
            console_out(r, c);
            return;
        }
        case 0x02:
            check_break(r);
            console_out(r, r.dl());
            r.set_al(r.dl());
            return;
        case 0x03: {
            std::uint8_t c = kCtrlZ;
            std::size_t done = 0;
            if (FileTable::Entry* aux = entry_of(3)) read_entry(r, *aux, std::span(&c, 1), done);
            r.set_al(done == 1 ? c : kCtrlZ);
            return;
        }
        case 0x04:
        case 0x05: {
            const std::uint8_t c = r.dl();
            std::size_t done = 0;
            if (FileTable::Entry* device = entry_of(r.ah() == 0x04 ? 3 : 4))
                write_entry(r, *device, std::span(&c, 1), done);
            return;
        }
        case 0x06:
            if (r.dl() != 0xFF) {
                emit(r, r.dl());
                r.set_al(r.dl());
                return;
            }
            if (!standard_input_waiting()) {
                r.set_al(0x00);
                machine_.set_returned_flag(r, Flag::Zero, true);
                return;
            }
            r.set_al(read_standard_input(r, false));
            machine_.set_returned_flag(r, Flag::Zero, false);
            return;
        case 0x07:
            r.set_al(read_standard_input(r, false));
            return;
        case 0x08:
            r.set_al(read_standard_input(r, true));
            return;
        case 0x09: {
            check_break(r);
            Memory& mem = machine_.memory();
            FarPtr at{r.ds, r.dx};
            for (int i = 0; i < 0xFFFF; ++i, at = at.plus(1)) {
                const std::uint8_t c = mem.read8(at);
                if (c == '$') break;
                console_out(r, c);
            }
            r.set_al('$');
            return;
        }
        case 0x0A:
            buffered_input(r);
            return;
        case 0x0B:
            check_break(r);
            r.set_al(standard_input_waiting() ? 0xFF : 0x00);
            return;
        case 0x0C: {
            flush_standard_input();
            const std::uint8_t then = r.al();
            if (then != 0x01 && then != 0x06 && then != 0x07 && then != 0x08 && then != 0x0A) {
                r.set_al(0x00);
                return;
            }
            r.set_ah(then);
            console_call(r);
            r.set_ah(0x0C);
            return;
        }
        default:
            unknown_function(r);
            return;
    }
}

}  // namespace tsrdesk::platform
