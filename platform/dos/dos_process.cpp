// Processes: the loader of native programs and of .COM and .EXE files, the program segment
// prefix and environment it makes, the shell that runs programs for the host, exec (4Bh),
// terminate (00h, 4Ch, INT 20h), stay resident (31h, INT 27h) and the PSP functions.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos.h"
#include "platform/dos/layouts.h"
#include "platform/machine.h"
#include "platform/memory_map.h"
#include "platform/text_format.h"

namespace tsrdesk::platform {

namespace {

namespace L = dos_layout;

constexpr std::uint16_t kMinimumResidentParagraphs = 6;
constexpr std::size_t kMaxNativeImageBytes = 0xFE00;  // a segment with PSP and a stack
constexpr std::size_t kMaxEnvironmentBytes = 0x8000;
constexpr std::size_t kMaxTailChars = 126;
constexpr std::size_t kMaxProgramFileBytes = 0x100000;
constexpr std::uint16_t kShellEnvironmentParagraphs = 0x10;  // 256 bytes, more when needed
constexpr std::uint16_t kComStackBytes = 0x100;              // the least a .COM gets
// Registers a program finds at its start, as DOS leaves them.
constexpr std::uint16_t kEntryCx = 0x00FF;
constexpr std::uint16_t kEntryBp = 0x091C;

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), dos_upper);
    return text;
}

// The memory block's name: the file name without its extension, at most eight characters.
std::string block_name(const std::string& file) {
    const std::size_t slash = file.find_last_of("\\/:");
    std::string base = file.substr(slash == std::string::npos ? 0 : slash + 1);
    return upper(base.substr(0, std::min(base.find('.'), std::size_t{8})));
}

FarPtr far_pointer(std::uint32_t segment_offset) {
    return FarPtr{static_cast<std::uint16_t>(segment_offset >> 16),
                  static_cast<std::uint16_t>(segment_offset)};
}
std::uint32_t far_dword(FarPtr p) {
    return static_cast<std::uint32_t>(p.segment) << 16 | p.offset;
}

// Writes `bytes` from segment `segment` offset 0 on, across as many segments as they need.
void write_linear(Memory& mem, std::uint16_t segment, std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kChunk = 0x8000;
    for (std::size_t done = 0; done < bytes.size(); done += kChunk) {
        const auto at = static_cast<std::uint16_t>(segment + done / 16);
        mem.write_bytes(FarPtr{at, 0}, bytes.subspan(done, std::min(kChunk, bytes.size() - done)));
    }
}

void relocate(Memory& mem, std::uint16_t load, const LoadModule& module, std::uint16_t factor) {
    for (const auto& r : module.relocations) {
        const FarPtr at{static_cast<std::uint16_t>(load + r.segment), r.offset};
        mem.write16(at, static_cast<std::uint16_t>(mem.read16(at) + factor));
    }
}

}  // namespace

// --- The shell --------------------------------------------------------------------------------

void Dos::set_environment(std::string_view name, std::string_view value) {
    const std::string key = upper(std::string(name));
    const auto same = [&](const auto& v) { return v.first == key; };
    const auto at = std::find_if(shell_environment_.begin(), shell_environment_.end(), same);
    if (value.empty()) {
        if (at != shell_environment_.end()) shell_environment_.erase(at);
    } else if (at != shell_environment_.end()) {
        at->second = std::string(value);
    } else {
        shell_environment_.emplace_back(key, std::string(value));
    }
    if (shell_psp_ != 0) write_shell_environment();
}

void Dos::write_shell_environment() {
    std::vector<std::uint8_t> bytes;
    for (const auto& [name, value] : shell_environment_) {
        const std::string line = name + "=" + value;
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.push_back(0);
    }
    bytes.push_back(0);
    if (bytes.size() > kMaxEnvironmentBytes)
        throw std::invalid_argument("the environment would take " + std::to_string(bytes.size()) +
                                    " bytes; DOS takes at most " +
                                    std::to_string(kMaxEnvironmentBytes));
    const auto needed = static_cast<std::uint16_t>(
        std::max<std::size_t>((bytes.size() + 15) / 16, kShellEnvironmentParagraphs));
    const SegmentView psp = machine_.segment(shell_psp_);
    std::uint16_t env = psp.get(L::kPspEnvironment);
    const std::uint16_t have =
        machine_.memory().read16(FarPtr{static_cast<std::uint16_t>(env - 1), 3});
    if (env == 0 || have < needed) {
        if (env != 0) free_block(env);
        const auto block = arena_.allocate(needed, shell_psp_);
        if (block.error != MemoryArena::Error::None)
            throw MachineFault("no memory for the shell's environment (" + std::to_string(needed) +
                               " paragraphs)");
        env = block.segment;
        psp.set(L::kPspEnvironment, env);
    }
    machine_.memory().fill(FarPtr{env, 0}, static_cast<std::size_t>(needed) * 16, 0);
    machine_.memory().write_bytes(FarPtr{env, 0}, bytes);
}

// The shell is the parent of every program the host runs: a PSP of its own, whose parent it
// is itself, with handles 0-4 open and the environment that programs get a copy of. It is
// made when the host first runs a program file.
void Dos::ensure_shell() {
    if (shell_psp_ != 0) return;
    const auto block = arena_.allocate(L::kPspParagraphs, MemoryArena::kOwnerSystem);
    if (block.error != MemoryArena::Error::None)
        throw MachineFault(
            "no memory for the shell's PSP: the arena is " +
            std::string(block.error == MemoryArena::Error::ArenaDamaged ? "damaged" : "full"));
    shell_psp_ = block.segment;
    arena_.set_owner(shell_psp_, shell_psp_);
    arena_.set_name(shell_psp_, "COMMAND");
    Launch shell;
    shell.tail = {0x00, 0x0D};
    shell.terminate_address = dos_address(kShellReturn);
    make_psp(shell_psp_, L::kPspParagraphs, shell_psp_, 0, shell);
    write_shell_environment();
}

std::uint16_t Dos::parent_for_new_program() const {
    return running_.empty() ? shell_psp_ : current_psp_;
}

// --- The PSP and the environment ----------------------------------------------------------------

DosError Dos::make_environment(std::uint16_t source, const std::string& full_path,
                               std::uint16_t& segment) {
    Memory& mem = machine_.memory();
    std::vector<std::uint8_t> bytes;
    if (source != 0) {
        // Strings up to the empty one that ends them.
        std::size_t i = 0;
        for (;; ++i) {
            if (i + 1 >= kMaxEnvironmentBytes) return DosError::InvalidEnvironment;
            const std::uint8_t c = mem.read8(FarPtr{source, static_cast<std::uint16_t>(i)});
            bytes.push_back(c);
            if (c == 0 && (i == 0 || bytes[i - 1] == 0)) break;
        }
        if (bytes.size() == 1) bytes.push_back(0);  // an empty environment is still two NULs
    } else {
        bytes = {0, 0};
    }
    bytes.push_back(0x01);
    bytes.push_back(0x00);
    bytes.insert(bytes.end(), full_path.begin(), full_path.end());
    bytes.push_back(0);
    const auto block =
        arena_.allocate(static_cast<std::uint16_t>((bytes.size() + 15) / 16),
                        MemoryArena::kOwnerSystem, static_cast<MemoryArena::Fit>(fit_));
    if (block.error == MemoryArena::Error::ArenaDamaged) return DosError::ArenaDestroyed;
    if (block.error != MemoryArena::Error::None) return DosError::InsufficientMemory;
    segment = block.segment;
    mem.write_bytes(FarPtr{segment, 0}, bytes);
    return DosError::None;
}

void Dos::make_psp(std::uint16_t psp, std::uint16_t block_paragraphs, std::uint16_t parent,
                   std::uint16_t environment, const Launch& launch) {
    Memory& mem = machine_.memory();
    const SegmentView p = machine_.segment(psp);
    mem.fill(FarPtr{psp, 0}, 0x100, 0);
    p.set(L::kPspInt20, std::uint16_t{0x20CD});
    p.set(L::kPspMemoryTop, static_cast<std::uint16_t>(psp + block_paragraphs));
    p.set(L::kPspInt22, far_dword(launch.terminate_address));
    p.set(L::kPspInt23, far_dword(machine_.vector(0x23)));
    p.set(L::kPspInt24, far_dword(machine_.vector(0x24)));
    p.set(L::kPspParent, parent);
    // Handles: the parent's, except those opened not to be inherited.
    mem.fill(FarPtr{psp, L::kPspHandles}, L::kDefaultHandleCount, L::kClosedHandle);
    for (std::uint16_t h = 0; h < L::kDefaultHandleCount; ++h) {
        const std::uint16_t from = parent == psp ? 0 : parent;
        const auto slot = handle_slot(from, h);
        if (!slot) break;
        const std::uint8_t index = mem.read8(*slot);
        const FileTable::Entry* entry = files_.at(index);
        if (index == L::kClosedHandle || !entry || (entry->mode & 0x80)) continue;
        files_.reference(index);
        mem.write8(FarPtr{psp, static_cast<std::uint16_t>(L::kPspHandles + h)}, index);
    }
    p.set(L::kPspEnvironment, environment);
    p.set(L::kPspHandleCount, L::kDefaultHandleCount);
    p.set(L::kPspHandleTable, static_cast<std::uint32_t>(psp) << 16 | L::kPspHandles);
    p.set(L::kPspPrevious, std::uint32_t{0xFFFFFFFF});
    mem.write_bytes(FarPtr{psp, L::kPspDispatcher}, std::vector<std::uint8_t>{0xCD, 0x21, 0xCB});
    if (!launch.fcb1.empty()) mem.write_bytes(FarPtr{psp, L::kPspFcb1}, launch.fcb1);
    if (!launch.fcb2.empty()) mem.write_bytes(FarPtr{psp, L::kPspFcb2}, launch.fcb2);
    mem.write_bytes(FarPtr{psp, L::kPspTail}, launch.tail);
    if (launch.fcb1.empty()) {
        // The shell parses the first two words of the tail into the FCBs.
        FarPtr source{psp, L::kPspTail + 1};
        mem.fill(FarPtr{psp, L::kPspFcb1}, 0x24, 0);
        parse_into_fcb(mem, source, FarPtr{psp, L::kPspFcb1}, 0x01, 1u << (kDrive + 1));
        for (int i = 0; i < L::kPspTailBytes &&
                        std::string_view(" \t\r,;=+").find(static_cast<char>(mem.read8(source))) ==
                            std::string_view::npos;
             ++i)
            source = source.plus(1);
        parse_into_fcb(mem, source, FarPtr{psp, L::kPspFcb2}, 0x01, 1u << (kDrive + 1));
    }
}

void Dos::give_back_handles(std::uint16_t psp) {
    for (std::uint16_t h = 0; h < L::kDefaultHandleCount; ++h)
        close_handle(psp, h);
}

void Dos::free_program_blocks(std::uint16_t psp) {
    std::vector<MemoryArena::Block> blocks;
    if (arena_.blocks(blocks) != MemoryArena::Error::None) return;
    for (const auto& b : blocks)
        if (b.owner == psp) free_block(b.segment);
}

// --- Loading and running ------------------------------------------------------------------------

ProgramResult Dos::run(const Launch& launch, const LoadModule& module,
                       const std::function<void(Registers&)>& body) {
    Memory& mem = machine_.memory();
    const std::uint16_t parent = parent_for_new_program();
    const bool exe = module.format == LoadModule::Format::Exe;
    if (arena_.check() != MemoryArena::Error::None) arena_fault("when loading " + launch.name);

    // The environment goes first, the program into the largest block after it.
    std::uint16_t environment = 0;
    if (!launch.full_path.empty()) {
        const std::uint16_t source = launch.environment != 0 ? launch.environment
                                     : parent != 0
                                         ? machine_.segment(parent).get(L::kPspEnvironment)
                                         : 0;
        if (const DosError e = make_environment(source, launch.full_path, environment);
            e != DosError::None)
            throw DosLoadError(
                e, "cannot load " + launch.full_path + ": " +
                       (e == DosError::InsufficientMemory ? "no memory is free for its environment"
                                                          : describe(e)));
    }
    const std::uint16_t largest = arena_.largest_free();
    const std::uint32_t image = module.paragraphs();
    const std::uint32_t least =
        L::kPspParagraphs + image + (exe ? module.min_extra : (kComStackBytes + 15) / 16);
    // A .COM and an .EXE that loads high take the largest block; another .EXE what its header
    // allows at most.
    const std::uint32_t most =
        exe && !module.loads_high()
            ? std::min<std::uint32_t>(L::kPspParagraphs + image + module.max_extra, 0xFFFF)
            : 0xFFFF;
    if (largest < least) {
        if (environment != 0) free_block(environment);
        const std::string name = launch.full_path.empty() ? launch.name : launch.full_path;
        throw DosLoadError(DosError::InsufficientMemory,
                           "cannot load " + name + ": it needs " + std::to_string(least * 16) +
                               " bytes of memory, and the largest free block has " +
                               std::to_string(std::uint32_t{largest} * 16));
    }
    const auto size = static_cast<std::uint16_t>(std::min<std::uint32_t>(largest, most));
    const auto block =
        arena_.allocate(size, MemoryArena::kOwnerSystem, static_cast<MemoryArena::Fit>(fit_));
    if (block.error != MemoryArena::Error::None) arena_fault("when loading " + launch.name);
    const std::uint16_t psp = block.segment;
    arena_.set_owner(psp, psp);
    arena_.set_name(psp, launch.name);
    if (environment != 0) arena_.set_owner(environment, psp);
    make_psp(psp, size, parent, environment, launch);

    Registers regs;
    regs.flags = 0x0202;
    regs.ax = static_cast<std::uint16_t>((mem.read8(FarPtr{psp, L::kPspFcb2}) > 0 &&
                                                  mem.read8(FarPtr{psp, L::kPspFcb2}) != kDrive + 1
                                              ? 0xFF00
                                              : 0) |
                                         (mem.read8(FarPtr{psp, L::kPspFcb1}) > 0 &&
                                                  mem.read8(FarPtr{psp, L::kPspFcb1}) != kDrive + 1
                                              ? 0x00FF
                                              : 0));
    regs.cx = kEntryCx;
    regs.dx = psp;
    regs.bp = kEntryBp;
    regs.ds = regs.es = psp;
    if (exe) {
        const auto load = static_cast<std::uint16_t>(module.loads_high() ? psp + size - image
                                                                         : psp + L::kPspParagraphs);
        write_linear(mem, load, module.bytes);
        relocate(mem, load, module, load);
        regs.cs = static_cast<std::uint16_t>(load + module.cs);
        regs.ip = module.ip;
        regs.ss = static_cast<std::uint16_t>(load + module.ss);
        regs.sp = module.sp;
    } else {
        mem.write_bytes(FarPtr{psp, 0x100}, module.bytes);
        regs.cs = regs.ss = psp;
        regs.ip = 0x100;
        // SP at the top of the segment, or of the block when it is smaller, with a zero word
        // there: a near RET ends the program through INT 20h at PSP:0000.
        const std::uint32_t block_bytes = std::uint32_t{size} * 16;
        regs.sp = block_bytes >= 0x10000 ? 0xFFFE : static_cast<std::uint16_t>(block_bytes - 2);
        mem.write16(regs.stack_top(), 0x0000);
    }
    regs.si = regs.ip;
    regs.di = regs.sp;

    // While it runs: its PSP is the current one, its DTA the tail, INT 22h its way back, and
    // DOS is left (the InDOS count of the exec call is not its).
    const FarPtr saved_dta = dta_;
    const std::uint16_t saved_psp = current_psp_;
    const FarPtr in_dos = dos_address(kInDosFlag);
    const std::uint8_t saved_in_dos = mem.read8(in_dos);
    const FarPtr saved_int22 = machine_.vector(0x22);
    machine_.set_vector(0x22, launch.terminate_address);
    dta_ = FarPtr{psp, L::kPspTail};
    current_psp_ = psp;
    running_.push_back(psp);
    mem.write8(in_dos, 0);
    const auto back_in_parent = [&] {
        running_.pop_back();
        current_psp_ = saved_psp;
        dta_ = saved_dta;
        mem.write8(in_dos, saved_in_dos);
        // The handlers the program may have changed come back from its PSP, as DOS does.
        const SegmentView p = machine_.segment(psp);
        machine_.set_vector(0x22, saved_int22);
        machine_.set_vector(0x23, far_pointer(p.get(L::kPspInt23)));
        machine_.set_vector(0x24, far_pointer(p.get(L::kPspInt24)));
    };
    report((launch.full_path.empty() ? launch.name : launch.full_path) + " runs at PSP " +
           hex(psp, 4) + "h" +
           (environment != 0 ? ", environment " + hex(environment, 4) + "h" : std::string()) +
           ", entry " + to_string(FarPtr{regs.cs, regs.ip}));

    ProgramResult result{psp, 0, false, 0};
    std::uint8_t kind = kEndedNormally;
    try {
        machine_.enter(FarPtr{regs.cs, regs.ip}, regs, body);
    } catch (const ProgramExit& exit) {
        if (exit.psp != psp) {
            back_in_parent();
            give_back_handles(psp);
            free_program_blocks(psp);
            throw;
        }
        result.exit_code = exit.code;
        kind = exit.kind;
        result.paragraphs_kept = exit.paragraphs;
    } catch (...) {
        // A program that fails on its way gives its memory back, as a terminated one does.
        back_in_parent();
        give_back_handles(psp);
        free_program_blocks(psp);
        throw;
    }
    back_in_parent();
    result.resident = kind == kStayedResident;
    last_return_ = static_cast<std::uint16_t>(kind << 8 | result.exit_code);
    if (arena_.check() != MemoryArena::Error::None) arena_fault("when " + launch.name + " ended");
    if (result.resident) {
        const auto keep = std::max(result.paragraphs_kept, kMinimumResidentParagraphs);
        if (resize_block(psp, keep).error == MemoryArena::Error::None)
            result.paragraphs_kept = keep;
        else
            result.paragraphs_kept = size;
    } else {
        give_back_handles(psp);
        free_program_blocks(psp);
    }
    report((launch.full_path.empty() ? launch.name : launch.full_path) +
           (result.resident
                ? " stays resident (" + std::to_string(result.paragraphs_kept) + " paragraphs)"
                : " ended") +
           " with return code " + std::to_string(result.exit_code));
    return result;
}

ProgramResult Dos::exec(std::unique_ptr<Program> program) {
    const std::vector<std::uint8_t> image = program->image();
    const std::string name = program->name();
    if (image.size() > kMaxNativeImageBytes)
        throw MachineFault("cannot load " + name + ": its image has " +
                           std::to_string(image.size()) + " bytes, more than the " +
                           std::to_string(kMaxNativeImageBytes) + " that fit one segment");
    LoadModule module;
    module.bytes = image;
    Launch launch;
    launch.name = name.substr(0, 8);
    launch.tail = {0x00, 0x0D};
    launch.terminate_address = dos_address(kShellReturn);
    Program& running = *program;
    programs_.push_back(std::move(program));
    try {
        return run(launch, module, [&](Registers& r) { running.start(machine_, r); });
    } catch (const DosLoadError& e) {
        throw MachineFault(e.what());
    }
}

DosError Dos::find_program(std::string_view path, bool search, std::vector<std::uint8_t>& bytes,
                           std::uint64_t& file_size, std::string& dos_text) const {
    DosPath found_path;
    DosName parsed;
    if (const DosError e = locate(path, found_path, &parsed); e != DosError::None) return e;
    if (parsed.wildcards || found_path.empty()) return DosError::FileNotFound;
    std::vector<DosPath> candidates{found_path};
    if (search && found_path.back().find('.') == std::string::npos) {
        candidates.clear();
        for (const char* ext : {".COM", ".EXE"}) {
            DosPath p = found_path;
            p.back() += ext;
            candidates.push_back(p);
        }
    }
    DosError error = DosError::FileNotFound;
    for (const auto& candidate : candidates) {
        DirectoryEntry entry;
        error = drive_.find(candidate, entry);
        if (error == DosError::PathNotFound) return error;
        if (error != DosError::None) continue;
        if (entry.is_directory()) return DosError::AccessDenied;
        const int fd = drive_.open(entry, O_RDONLY);
        if (fd < 0) return DosError::AccessDenied;
        // What DOS can load lies in the first megabyte: an .EXE's overlays or data after its
        // load module, however large, stay on the disk.
        struct stat st {};
        file_size = ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
        bytes.clear();
        std::uint8_t chunk[0x4000];
        while (bytes.size() < kMaxProgramFileBytes) {
            const ssize_t n =
                ::read(fd, chunk, std::min(sizeof chunk, kMaxProgramFileBytes - bytes.size()));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        ::close(fd);
        file_size = std::max<std::uint64_t>(file_size, bytes.size());
        dos_text = "C:\\" + to_text(candidate);
        return DosError::None;
    }
    return error;
}

ProgramResult Dos::exec_file(std::string_view path, std::string_view arguments) {
    if (!drive_.mounted())
        throw DosLoadError(DosError::PathNotFound,
                           "cannot run " + std::string(path) + ": no folder is drive C:");
    std::vector<std::uint8_t> bytes;
    std::uint64_t file_size = 0;
    std::string dos_text;
    const DosError e = find_program(path, true, bytes, file_size, dos_text);
    if (e != DosError::None)
        throw DosLoadError(e, std::string(path) + " is not a program on drive C: (" +
                                  drive_.root().string() + "): " + describe(e) +
                                  (path.find('.') == std::string_view::npos
                                       ? " (tried " + std::string(path) + ".COM and .EXE)"
                                       : std::string()));
    const LoadModule module = read_program_file(bytes, dos_text, file_size);
    if (arguments.size() > kMaxTailChars - 1)
        throw DosLoadError(DosError::InvalidData,
                           "cannot run " + dos_text + ": its arguments take " +
                               std::to_string(arguments.size() + 1) +
                               " characters of command tail, and DOS holds at most " +
                               std::to_string(kMaxTailChars));
    ensure_shell();
    Launch launch;
    launch.name = block_name(dos_text);
    launch.full_path = dos_text;
    launch.tail.assign(L::kPspTailBytes, 0);
    std::size_t n = 0;
    if (!arguments.empty()) {
        launch.tail[1 + n++] = ' ';
        for (const char c : arguments)
            launch.tail[1 + n++] = static_cast<std::uint8_t>(c);
    }
    launch.tail[0] = static_cast<std::uint8_t>(n);
    launch.tail[1 + n] = 0x0D;
    launch.terminate_address = dos_address(kShellReturn);
    return run(launch, module, [this](Registers& r) { code_runner_(machine_, r); });
}

// 4Bh AL = 00h: loads and runs the program DS:DX with the parameter block ES:BX (environment
// segment, 0 for a copy of the caller's; far pointers to the command tail and the two FCBs);
// returns when it has ended, CF clear (4Dh tells how). AL = 03h loads it as an overlay.
// Errors: 2 no such file, 3 no such path, 5 a folder, 8 not enough memory, 0Ah bad
// environment, 0Bh a bad .EXE.
void Dos::exec_call(Registers& r) {
    if (r.al() != 0x00 && r.al() != 0x03) return set_error(r, DosError::InvalidFunction);
    Memory& mem = machine_.memory();
    std::string dos_text;
    LoadModule module;
    if (const DosError e = program_file_at(FarPtr{r.ds, r.dx}, dos_text, module);
        e != DosError::None)
        return set_error(r, e);
    const SegmentView block(mem, FarPtr{r.es, r.bx});
    if (r.al() == 0x03) {
        load_overlay(module, block);
        return clear_carry(r);
    }
    Launch launch;
    launch.name = block_name(dos_text);
    launch.full_path = dos_text;
    launch.environment = block.get(L::kExecEnvironment);
    launch.tail = mem.read_bytes(far_pointer(block.get(L::kExecTail)), L::kPspTailBytes);
    launch.fcb1 = mem.read_bytes(far_pointer(block.get(L::kExecFcb1)), L::kPspFcbBytes);
    launch.fcb2 = mem.read_bytes(far_pointer(block.get(L::kExecFcb2)), L::kPspFcbBytes);
    // The child comes back to the instruction after the caller's INT 21h.
    launch.terminate_address = FarPtr{mem.read16(r.stack_top().plus(2)), mem.read16(r.stack_top())};
    try {
        run(launch, module, [this](Registers& child) { code_runner_(machine_, child); });
    } catch (const DosLoadError& e) {
        report(e.what());
        return set_error(r, e.code());
    }
    clear_carry(r);
}

DosError Dos::program_file_at(FarPtr name, std::string& dos_text, LoadModule& module) const {
    std::vector<std::uint8_t> bytes;
    std::uint64_t file_size = 0;
    std::string path;
    if (const DosError e = read_name(name, path); e != DosError::None) return e;
    if (const DosError e = find_program(path, false, bytes, file_size, dos_text);
        e != DosError::None)
        return e;
    try {
        module = read_program_file(bytes, dos_text, file_size);
    } catch (const DosLoadError& e) {
        report(e.what());
        return e.code();
    }
    return DosError::None;
}

void Dos::load_overlay(const LoadModule& module, const SegmentView& block) {
    Memory& mem = machine_.memory();
    const std::uint16_t at = block.get(L::kOverlaySegment);
    write_linear(mem, at, module.bytes);
    relocate(mem, at, module, block.get(L::kOverlayRelocation));
}

void Dos::terminate(Registers& regs, std::uint8_t code, std::uint8_t kind,
                    std::uint16_t paragraphs) {
    if (running_.empty())
        throw MachineFault("INT 21h from " + to_string(FarPtr{regs.cs, regs.ip}) +
                           ": terminate called while no program is running");
    // The current PSP ends (a resident program that made itself current ends itself), unless
    // it is no running program: then the innermost does.
    const bool current_runs =
        std::find(running_.begin(), running_.end(), current_psp_) != running_.end();
    throw ProgramExit{current_runs ? current_psp_ : running_.back(), code, kind, paragraphs};
}

// 00h end (code 0); 31h stay resident with return code AL, keeping DX paragraphs from the
// PSP; 4Bh exec; 4Ch end with return code AL; 4Dh AL = the return code of the last program
// that ended, AH how (0 normally, 1 Ctrl-Break, 2 critical error, 3 resident), given once;
// 50h make BX the current PSP; 51h and 62h BX = the current PSP.
void Dos::process_call(Registers& r) {
    switch (r.ah()) {
        case 0x00:
            terminate(r, 0, kEndedNormally, 0);
        case 0x31:
            terminate(r, r.al(), kStayedResident, r.dx);
        case 0x4C:
            terminate(r, r.al(), kEndedNormally, 0);
        case 0x4B:
            return exec_call(r);
        case 0x4D:
            r.ax = std::exchange(last_return_, 0);
            return clear_carry(r);
        case 0x50:
            current_psp_ = r.bx;
            return;
        case 0x51:
        case 0x62:
            r.bx = current_psp_;
            return;
        default:
            return unknown_function(r);
    }
}

}  // namespace tsrdesk::platform
