// The DOS of the machine: INT 20h-2Fh, the memory arena, processes with their program segment
// prefixes, environments and handles, files on drive C: (a folder of the host), the console
// and the loader of native programs and of .COM and .EXE files.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_name.h"
#include "platform/dos/file_table.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/host_streams.h"
#include "platform/dos/program_file.h"
#include "platform/machine_fault.h"
#include "platform/memory_arena.h"
#include "platform/program.h"
#include "platform/registers.h"

namespace tsrdesk::platform {

class Machine;

class Dos {
  public:
    // Entries of DOS's routines in its segment (memory_map::kDosSegment), and its data there.
    static constexpr std::uint16_t kInt20Entry = 0x0000;
    static constexpr std::uint16_t kInt21Entry = 0x0010;
    static constexpr std::uint16_t kIdleEntry = 0x0020;  // bare IRET for the vectors DOS leaves
    static constexpr std::uint16_t kInt23Entry = 0x0024;
    static constexpr std::uint16_t kInt24Entry = 0x0028;
    static constexpr std::uint16_t kInt27Entry = 0x002C;
    static constexpr std::uint16_t kInt29Entry = 0x0030;
    static constexpr std::uint16_t kShellReturn = 0x0034;  // INT 22h of a program the shell ran
    static constexpr std::uint16_t kCaseMapEntry = 0x0038;
    static constexpr std::uint16_t kSystemDta = 0x0040;       // 128 bytes: outside callers' DTA
    static constexpr std::uint16_t kFirstBlockWord = 0x00FE;  // word before the list of lists
    static constexpr std::uint16_t kListOfLists = 0x0100;
    static constexpr std::uint16_t kCriticalErrorFlag = 0x017F;
    static constexpr std::uint16_t kInDosFlag = 0x0180;
    static constexpr std::uint16_t kSystemHandles = 0x01C0;  // 20 bytes: outside callers' handles
    static constexpr std::uint16_t kPrinterHeader = 0x01E0;  // PRN's device header, for INT 24h

    // A DOS program's number of the shell's drive: C:.
    static constexpr int kDrive = 2;

    // Runs machine code from the registers given (CS:IP the entry) until it ends the program.
    using CodeRunner = std::function<void(Machine&, Registers&)>;

    // Installs vectors 20h-2Fh and an empty arena; the date comes from the real-time clock.
    explicit Dos(Machine& machine);
    ~Dos();
    Dos(const Dos&) = delete;
    Dos& operator=(const Dos&) = delete;

    // INT 21h.
    void service(Registers& regs);

    // --- Programs ---------------------------------------------------------------------------
    // Loads the native program into the largest free block behind a PSP, enters it at
    // PSP:0100h and returns once it terminates or stays resident.
    ProgramResult exec(std::unique_ptr<Program> program);
    // Runs the .COM or .EXE file `path` (a DOS path on drive C:, with or without its
    // extension) as the shell would, with the command tail of `arguments` (the words joined
    // by single spaces). Throws DosLoadError when DOS refuses the program, MachineFault when
    // the machine cannot go on.
    ProgramResult exec_file(std::string_view path, std::string_view arguments);
    // What runs the machine code of .COM and .EXE programs.
    void set_code_runner(CodeRunner runner) { code_runner_ = std::move(runner); }

    // --- The shell's world ------------------------------------------------------------------
    // Makes `folder` drive C: and its root the current folder. Throws std::invalid_argument
    // when it is not a folder.
    void mount_drive(const std::filesystem::path& folder);
    [[nodiscard]] const HostDrive& drive() const { return drive_; }
    // NAME=VALUE in the environment that the shell passes on; an empty value removes NAME.
    void set_environment(std::string_view name, std::string_view value);
    // Joins the standard handles to what the host offers (null: the console again).
    void join_host_streams(HostStreams* streams);
    // Told of what DOS does that a person tracing a program wants to know (a function it does
    // not provide, a program loaded or ended).
    void set_trace(std::function<void(const std::string&)> trace) { trace_ = std::move(trace); }

    // --- Memory and state -------------------------------------------------------------------
    // A block of memory for a caller outside the machine (owned by the system, 0008h); no
    // value when there is not enough.
    [[nodiscard]] std::optional<std::uint16_t> allocate(std::uint16_t paragraphs);
    [[nodiscard]] MemoryArena& arena() { return arena_; }
    // Frees the block and drops the routines that lived in it.
    MemoryArena::Error free_block(std::uint16_t segment);
    // Resizes the block; routines in memory given up are dropped.
    MemoryArena::Result resize_block(std::uint16_t segment, std::uint16_t paragraphs);

    // The date as DOS keeps it, advanced by a day whenever the BIOS reports midnight.
    [[nodiscard]] std::chrono::year_month_day date();
    // The PSP of the program that runs now (0 when none does).
    [[nodiscard]] std::uint16_t current_psp() const { return current_psp_; }

  private:
    struct ProgramExit : NonLocalExit {
        ProgramExit(std::uint16_t p, std::uint8_t c, std::uint8_t k, std::uint16_t n)
            : psp(p), code(c), kind(k), paragraphs(n) {}
        std::uint16_t psp;
        std::uint8_t code;
        std::uint8_t kind;  // AH of 4Dh: 0 normal, 1 Ctrl-Break, 2 critical error, 3 resident
        std::uint16_t paragraphs;
    };
    static constexpr std::uint8_t kEndedNormally = 0;
    static constexpr std::uint8_t kEndedByBreak = 1;
    static constexpr std::uint8_t kEndedByCriticalError = 2;
    static constexpr std::uint8_t kStayedResident = 3;

    // What a new process starts with.
    struct Launch {
        std::string name;       // the memory block's name: "CHILD"
        std::string full_path;  // after the environment: "C:\CHILD.COM"; empty: native, none
        std::uint16_t environment = 0;   // the block whose strings it gets (0: the parent's)
        std::vector<std::uint8_t> tail;  // the 128 bytes of PSP:80h
        // The FCBs at 5Ch and 6Ch (16 bytes each); without them DOS parses the tail's first
        // two words, as the shell does.
        std::vector<std::uint8_t> fcb1, fcb2;
        FarPtr terminate_address;  // INT 22h
    };

    // dos.cpp: vectors, dispatch, the small interrupts.
    void install_vectors();
    void unknown_function(Registers& regs);
    void set_error(Registers& regs, DosError e);
    void clear_carry(Registers& regs);
    void report(const std::string& what) const;
    [[nodiscard]] FarPtr dos_address(std::uint16_t offset) const;

    // dos_console.cpp: functions 01h-0Ch and the console device behind the standard handles.
    void console_call(Registers& regs);
    // A byte of standard input (handle 0); Ctrl-Z at its end, which sets input_ended_.
    std::uint8_t read_standard_input(Registers& regs, bool check_for_break);
    void buffered_input(Registers& regs);
    [[nodiscard]] bool standard_input_waiting();
    void flush_standard_input();
    // A key from the keyboard: 00h and then the scan code for an extended one.
    std::uint8_t read_console_key(Registers& regs, bool check_for_break);
    // The output of the console functions: TAB expanded, DOS's column kept, to handle 1.
    void console_out(Registers& regs, std::uint8_t c);
    void emit(Registers& regs, std::uint8_t c);
    // DOS's output column after `c`: CR back to 0, Backspace one left, a control character
    // not at all.
    void advance_column(std::uint8_t c);
    // Writes to the console device through INT 29h; `cooked` expands TAB and keeps the column.
    void console_device_write(Registers& regs, std::span<const std::uint8_t> bytes, bool cooked);
    void check_break(Registers& regs);
    void ctrl_break(Registers& regs);
    std::size_t read_console_line(Registers& regs, std::span<std::uint8_t> into);

    // dos_handles.cpp: handles, devices and files: 3Ch-46h, 57h, 5Ah, 5Bh, 68h.
    void handle_call(Registers& regs);
    // The entry that `handle` of the running program refers to, or null; `index` gets its
    // number in the file table.
    [[nodiscard]] FileTable::Entry* entry_of(std::uint16_t handle, std::uint8_t* index = nullptr);
    // The byte of the handle table of `psp` (0: DOS's own, for callers outside the machine).
    [[nodiscard]] std::optional<FarPtr> handle_slot(std::uint16_t psp, std::uint16_t handle) const;
    [[nodiscard]] std::optional<std::uint16_t> free_handle(std::uint16_t psp) const;
    DosError open_file(std::string_view name, std::uint8_t mode, std::uint16_t attributes,
                       bool create, bool must_be_new, std::uint16_t& handle);
    DosError install_handle(FileTable::Entry entry, std::uint16_t& handle);
    DosError read_entry(Registers& regs, FileTable::Entry& entry, std::span<std::uint8_t> into,
                        std::size_t& done);
    DosError write_entry(Registers& regs, FileTable::Entry& entry,
                         std::span<const std::uint8_t> bytes, std::size_t& done,
                         bool expanded = false);
    void close_handle(std::uint16_t psp, std::uint16_t handle);
    // INT 24h for an error of a device (the printer) or of the drive's host files: AH the
    // error's kind (80h a character device, 01h a write), DI its code (02h not ready, 0Ah
    // write fault, 0Bh read fault). Returns what the handler answered; an abort ends the
    // program here.
    enum class Critical { Retry, Ignore, Fail };
    Critical critical_error(Registers& regs, std::uint8_t kind, std::uint16_t code);
    void ioctl(Registers& regs);
    void create_temporary(Registers& regs);
    void file_time(Registers& regs);

    // dos_files.cpp: names on the drive: 39h-3Bh, 41h, 43h, 47h, 4Eh, 4Fh, 56h, 36h, 0Eh, 19h.
    void drive_call(Registers& regs);
    // The name a program gives at `at`; PathNotFound when no NUL ends it within DOS's length.
    DosError read_name(FarPtr at, std::string& out) const;
    // The DOS path `text` names from the current folder, or the error DOS gives for it.
    DosError locate(std::string_view text, DosPath& out, DosName* parsed = nullptr) const;
    // The same for the name at `at`.
    DosError locate_at(FarPtr at, DosPath& out, DosName* parsed = nullptr) const;
    void find_first(Registers& regs);
    void find_next(Registers& regs);
    DosError find_from(FarPtr dta, bool first);
    void file_attributes(Registers& regs);
    void rename(Registers& regs);

    // dos_memory.cpp: 48h, 49h, 4Ah, 58h.
    void memory_call(Registers& regs);
    // The arena is damaged where DOS itself needs it: the machine cannot go on.
    [[noreturn]] void arena_fault(const std::string& doing) const;

    // dos_process.cpp: 00h, 31h, 4Bh, 4Ch, 4Dh, 50h, 51h, 62h, INT 20h and 27h; the loader.
    void process_call(Registers& regs);
    [[noreturn]] void terminate(Registers& regs, std::uint8_t code, std::uint8_t kind,
                                std::uint16_t paragraphs);
    void exec_call(Registers& regs);
    // 4Bh AL = 03h: the program, read, written at the block's segment and relocated by its
    // factor.
    void load_overlay(const LoadModule& module, const SegmentView& block);
    // The program file named at `name` (as given: 4Bh takes no extension search), read and
    // checked; the error to return when it cannot be loaded.
    DosError program_file_at(FarPtr name, std::string& dos_text, LoadModule& module) const;
    // The program file `path` names: its first megabyte (all DOS could load) and its size;
    // with `search`, a name without extension is tried as .COM, then .EXE, as the shell finds
    // programs. `dos_text` gets "C:\PROG.COM".
    DosError find_program(std::string_view path, bool search, std::vector<std::uint8_t>& bytes,
                          std::uint64_t& file_size, std::string& dos_text) const;
    // Loads `module` behind a new PSP and runs `body` as its code until it ends. Throws
    // DosLoadError when memory is short.
    ProgramResult run(const Launch& launch, const LoadModule& module,
                      const std::function<void(Registers&)>& body);
    // A copy of the environment strings of `source` (0: none) with the program's name after
    // them, in a block of its own; the error when `source` holds no environment.
    DosError make_environment(std::uint16_t source, const std::string& full_path,
                              std::uint16_t& segment);
    void make_psp(std::uint16_t psp, std::uint16_t block_paragraphs, std::uint16_t parent,
                  std::uint16_t environment, const Launch& launch);
    void give_back_handles(std::uint16_t psp);
    void free_program_blocks(std::uint16_t psp);
    void ensure_shell();
    void write_shell_environment();
    [[nodiscard]] std::uint16_t parent_for_new_program() const;

    // dos_system.cpp: vectors, date and time, version, break, country, DTA, 52h, 59h.
    void system_call(Registers& regs);
    void refresh_date();
    void get_time(Registers& regs);
    void set_time(Registers& regs);
    void country_info(Registers& regs);

    Machine& machine_;
    MemoryArena arena_;
    HostDrive drive_;
    FileTable files_;
    HostStreams* streams_ = nullptr;
    CodeRunner code_runner_;
    std::function<void(const std::string&)> trace_;

    std::chrono::sys_days date_;
    DosPath current_folder_;
    FarPtr dta_;
    ExtendedError last_error_;
    bool break_checking_ = false;
    bool verify_ = false;
    std::uint8_t fit_ = 0;  // 58h strategy: 0 first, 1 best, 2 last fit

    // Processes: the shell that runs programs for the host, the programs running nested in
    // each other (innermost last), and the programs kept for their routines.
    std::uint16_t shell_psp_ = 0;
    std::vector<std::pair<std::string, std::string>> shell_environment_;
    std::uint16_t current_psp_ = 0;
    std::vector<std::uint16_t> running_;
    std::vector<std::unique_ptr<Program>> programs_;
    std::uint16_t last_return_ = 0;  // 4Dh: AH how it ended, AL its code

    // The console: DOS's output column (for TAB), the second byte of an extended key, and a
    // line typed for handle reads not yet taken.
    unsigned column_ = 0;
    std::optional<std::uint8_t> pending_scan_;
    std::vector<std::uint8_t> console_line_;
    bool input_ended_ = false;
    std::uint32_t temporary_names_ = 0;

    // Find first/next: the folders searched, by the number kept in the DTA, and the entries of
    // the one read last.
    std::vector<DosPath> search_folders_;
    static constexpr std::uint16_t kNoListing = 0xFFFF;
    std::uint16_t listed_folder_ = kNoListing;
    std::vector<DirectoryEntry> listing_;
};

}  // namespace tsrdesk::platform
