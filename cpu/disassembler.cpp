// The disassembler: prefixes, then the opcode table's name and operand form.
#include "cpu/disassembler.h"

#include "cpu/opcode_table.h"

namespace tsrdesk::cpu {

namespace {

constexpr const char* kReg8[8] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
constexpr const char* kReg16[8] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
constexpr const char* kSeg[4] = {"es", "cs", "ss", "ds"};
constexpr const char* kBase[8] = {"bx+si", "bx+di", "bp+si", "bp+di", "si", "di", "bp", "bx"};

// "7Eh", "B7B6h": no leading zeros, as the manuals' listings print them.
std::string number(std::uint32_t v) {
    std::string digits = hex(v, 4);
    const auto first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    return digits + "h";
}
std::string word4(std::uint32_t v) {
    return hex(v & 0xFFFF, 4) + "h";
}

class Reader {
  public:
    Reader(const std::function<std::uint8_t(unsigned)>& byte_at) : byte_at_(byte_at) {}
    std::uint8_t u8() { return byte_at_(pos_++); }
    std::uint16_t u16() {
        const std::uint8_t low = u8();
        return static_cast<std::uint16_t>(low | (u8() << 8));
    }
    [[nodiscard]] unsigned pos() const { return pos_; }

  private:
    const std::function<std::uint8_t(unsigned)>& byte_at_;
    unsigned pos_ = 0;
};

// The r/m operand of a ModRM byte; `size` is "byte ", "word ", "dword " or "" (LEA).
std::string rm_operand(Reader& in, std::uint8_t modrm, bool wide, const char* size,
                       int seg_override) {
    const unsigned mod = modrm >> 6, rm = modrm & 7;
    if (mod == 3) return wide ? kReg16[rm] : kReg8[rm];
    std::string inside;
    int seg = (rm == 2 || rm == 3 || (rm == 6 && mod != 0)) ? kSS : kDS;
    if (mod == 0 && rm == 6) {
        inside = number(in.u16());
    } else {
        inside = kBase[rm];
        int disp = 0;
        if (mod == 1) disp = static_cast<std::int8_t>(in.u8());
        if (mod == 2) disp = static_cast<std::int16_t>(in.u16());
        if (disp > 0) inside += "+" + number(static_cast<std::uint32_t>(disp));
        if (disp < 0) inside += "-" + number(static_cast<std::uint32_t>(-disp));
    }
    if (seg_override >= 0) seg = seg_override;
    return std::string(size) + "[" + kSeg[seg] + ":" + inside + "]";
}

}  // namespace

std::string instruction_bytes(const std::function<std::uint8_t(unsigned)>& byte_at,
                              unsigned length) {
    std::string text;
    for (unsigned i = 0; i < length; ++i) {
        if (i) text += ' ';
        text += hex(byte_at(i), 2);
    }
    return text;
}

Disassembly disassemble(Model model, const std::function<std::uint8_t(unsigned)>& byte_at,
                        std::uint16_t ip) {
    const OpcodeTable& table = opcode_table(model);
    Reader in(byte_at);
    std::string prefixes;
    int seg_override = -1;
    std::uint8_t rep = 0;
    std::uint8_t op = in.u8();
    // Prefixes, at most a handful printed: a longer run is shown as what it is.
    while (table.info[op].args == Args::Prefix && in.pos() < 16) {
        if ((op & 0xE7) == 0x26) seg_override = (op >> 3) & 3;
        if (op == 0xF2 || op == 0xF3) rep = op;
        if (op == 0xF0 || op == 0xF1) prefixes += "lock ";
        op = in.u8();
    }
    const OpcodeInfo& info = table.info[op];
    const auto end_ip = [&] { return static_cast<std::uint16_t>(ip + in.pos()); };
    std::string name = info.name ? info.name : "";
    std::string args;
    const bool wide = (op & 1) != 0;
    std::uint8_t modrm = 0;
    const auto with_modrm = [&] {
        modrm = in.u8();
        if (!info.name) {
            const char* n = info.group ? info.group[(modrm >> 3) & 7] : nullptr;
            name = n ? n : "";
        }
    };
    const auto rm = [&](bool w) {
        return rm_operand(in, modrm, w, w ? "word " : "byte ", seg_override);
    };
    const auto reg = [&](bool w) -> std::string {
        const unsigned n = (modrm >> 3) & 7;
        return w ? kReg16[n] : kReg8[n];
    };
    switch (info.args) {
        case Args::None:
            break;
        case Args::EbGb:
        case Args::EvGv:
            with_modrm();
            args = rm(wide) + ", " + reg(wide);
            break;
        case Args::GbEb:
        case Args::GvEv:
            with_modrm();
            args = reg(wide);
            args += ", " + rm(wide);
            break;
        case Args::ALIb:
            args = "al, " + number(in.u8());
            break;
        case Args::AXIv:
            args = "ax, " + number(in.u16());
            break;
        case Args::Seg:
            args = kSeg[(op >> 3) & 3];
            break;
        case Args::Reg16:
            args = kReg16[op & 7];
            break;
        case Args::XchgAX:
            args = std::string(kReg16[op & 7]) + ", ax";
            break;
        case Args::RegIb:
            args = std::string(kReg8[op & 7]) + ", " + number(in.u8());
            break;
        case Args::RegIv:
            args = std::string(kReg16[op & 7]) + ", " + number(in.u16());
            break;
        case Args::Rel8: {
            const auto disp = static_cast<std::int8_t>(in.u8());
            args = word4(static_cast<std::uint32_t>(end_ip() + disp));
            break;
        }
        case Args::Rel16: {
            const std::uint16_t disp = in.u16();
            args = word4(static_cast<std::uint32_t>(end_ip() + disp));
            break;
        }
        case Args::FarImm: {
            const std::uint16_t off = in.u16();
            const std::uint16_t seg = in.u16();
            args = word4(seg) + ":" + word4(off);
            break;
        }
        case Args::EbIb:
        case Args::EvIv:
        case Args::EvIb: {
            with_modrm();
            const bool w = info.args != Args::EbIb;
            args = rm(w) + ", ";
            if (info.args == Args::EvIv)
                args += number(in.u16());
            else if (info.args == Args::EvIb && op != 0xC1)
                args += number(static_cast<std::uint16_t>(static_cast<std::int8_t>(in.u8())));
            else
                args += number(in.u8());
            break;
        }
        case Args::Eb:
        case Args::Ev: {
            with_modrm();
            const unsigned r = (modrm >> 3) & 7;
            const bool w = info.args == Args::Ev;
            if (op == 0xFF && (r == 3 || r == 5))
                args = rm_operand(in, modrm, true, "dword ", seg_override);
            else
                args = rm(w);
            // TEST in groups F6 and F7 has an immediate.
            if ((op == 0xF6 || op == 0xF7) && r < 2)
                args += ", " + (w ? number(in.u16()) : number(in.u8()));
            break;
        }
        case Args::Eb1:
        case Args::Ev1:
            with_modrm();
            args = rm(info.args == Args::Ev1) + ", 1";
            break;
        case Args::EbCL:
        case Args::EvCL:
            with_modrm();
            args = rm(info.args == Args::EvCL) + ", cl";
            break;
        case Args::EwSw:
            modrm = in.u8();
            args = rm(true) + ", " + kSeg[(modrm >> 3) & 3];
            break;
        case Args::SwEw:
            modrm = in.u8();
            args = std::string(kSeg[(modrm >> 3) & 3]) + ", " + rm(true);
            break;
        case Args::GvM:
            modrm = in.u8();
            args = reg(true) + ", " + rm_operand(in, modrm, true, "", seg_override);
            break;
        case Args::GvMp:
            modrm = in.u8();
            args = reg(true) + ", " +
                   rm_operand(in, modrm, true, op == 0x62 ? "word " : "dword ", seg_override);
            break;
        case Args::ALMoffs:
        case Args::AXMoffs:
        case Args::MoffsAL:
        case Args::MoffsAX: {
            const std::string mem = std::string(wide ? "word [" : "byte [") +
                                    kSeg[seg_override >= 0 ? seg_override : kDS] + ":" +
                                    number(in.u16()) + "]";
            const char* acc = wide ? "ax" : "al";
            args = (info.args == Args::ALMoffs || info.args == Args::AXMoffs)
                       ? std::string(acc) + ", " + mem
                       : mem + ", " + acc;
            break;
        }
        case Args::Ib:
            args = number(in.u8());
            break;
        case Args::Iw:
        case Args::PushIv:
            args = number(in.u16());
            break;
        case Args::IwIb: {
            const std::uint16_t size = in.u16();
            args = number(size) + ", " + number(in.u8());
            break;
        }
        case Args::GvEvIv:
        case Args::GvEvIb:
            modrm = in.u8();
            args = reg(true);
            args += ", " + rm(true) + ", ";
            args += info.args == Args::GvEvIv
                        ? number(in.u16())
                        : number(static_cast<std::uint16_t>(static_cast<std::int8_t>(in.u8())));
            break;
        case Args::ALPort:
            args = "al, " + number(in.u8());
            break;
        case Args::AXPort:
            args = "ax, " + number(in.u8());
            break;
        case Args::PortAL:
            args = number(in.u8()) + ", al";
            break;
        case Args::PortAX:
            args = number(in.u8()) + ", ax";
            break;
        case Args::ALDX:
            args = "al, dx";
            break;
        case Args::AXDX:
            args = "ax, dx";
            break;
        case Args::DXAL:
            args = "dx, al";
            break;
        case Args::DXAX:
            args = "dx, ax";
            break;
        case Args::StringB:
        case Args::StringW: {
            if (seg_override >= 0) prefixes += std::string(kSeg[seg_override]) + " ";
            const bool compares = (op & 0xF6) == 0xA6;  // CMPS, SCAS
            if (rep == 0xF2) prefixes += "repne ";
            if (rep == 0xF3) prefixes += compares ? "repe " : "rep ";
            break;
        }
        case Args::Esc:
            modrm = in.u8();
            args = rm_operand(in, modrm, true, "word ", seg_override);
            break;
        case Args::TwoByte: {
            const std::uint8_t second = in.u8();
            static constexpr const char* kGroup7[8] = {"sgdt", "sidt",  "lgdt", "lidt",
                                                       "smsw", nullptr, "lmsw", nullptr};
            if (second == 0x01) {
                modrm = in.u8();
                const char* n = kGroup7[(modrm >> 3) & 7];
                name = n ? n : "(bad)";
                const unsigned r = (modrm >> 3) & 7;
                args = r >= 4 ? rm(true) : rm_operand(in, modrm, true, "", seg_override);
            } else if (second == 0x05) {
                name = "loadall";
            } else if (second == 0x06) {
                name = "clts";
            } else {
                name = "(bad)";
            }
            break;
        }
        case Args::Prefix:
            name = "(prefixes)";
            break;
    }
    // An encoding the processor does not define has no operands to show.
    if (name.empty() || name == "(bad)") return Disassembly{prefixes + "(bad)", in.pos()};
    std::string text = prefixes + name;
    if (!args.empty()) text += " " + args;
    return Disassembly{text, in.pos()};
}

}  // namespace tsrdesk::cpu
