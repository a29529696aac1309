// Handles: the job file table of each PSP, the devices and files behind them, and the handle
// functions 3Ch-46h, 57h, 5Ah, 5Bh and 68h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/dos.h"
#include "platform/dos/layouts.h"
#include "platform/machine.h"
#include "platform/memory_map.h"
#include "platform/text_format.h"

namespace tsrdesk::platform {

namespace {

namespace L = dos_layout;
using Device = FileTable::Device;

struct DeviceName {
    std::string_view name;
    Device device;
    std::uint16_t info;
};
constexpr std::array<DeviceName, 11> kDeviceNames = {{
    {"CON", Device::Console, FileTable::kConsoleInfo},
    {"NUL", Device::Null, FileTable::kNullInfo},
    {"AUX", Device::Aux, FileTable::kAuxInfo},
    {"COM1", Device::Aux, FileTable::kAuxInfo},
    {"PRN", Device::Printer, FileTable::kPrinterInfo},
    {"LPT1", Device::Printer, FileTable::kPrinterInfo},
    {"LPT2", Device::Null, FileTable::kNullInfo},
    {"LPT3", Device::Null, FileTable::kNullInfo},
    {"COM2", Device::Null, FileTable::kNullInfo},
    {"COM3", Device::Null, FileTable::kNullInfo},
    {"CLOCK$", Device::Null, FileTable::kNullInfo},
}};

// The device a file name names, in any folder and with any extension, as DOS finds devices.
const DeviceName* device_named(const DosPath& path) {
    if (path.empty()) return nullptr;
    const std::string& last = path.back();
    const std::string_view base = std::string_view(last).substr(0, last.find('.'));
    for (const auto& d : kDeviceNames)
        if (d.name == base) return &d;
    return nullptr;
}

// INT 17h's status bits of a printer that did not take the byte: time-out, I/O error, paper out.
constexpr std::uint8_t kPrinterTrouble = 0x29;

}  // namespace

std::optional<FarPtr> Dos::handle_slot(std::uint16_t psp, std::uint16_t handle) const {
    if (psp == 0) {
        if (handle >= L::kDefaultHandleCount) return std::nullopt;
        return dos_address(static_cast<std::uint16_t>(kSystemHandles + handle));
    }
    const SegmentView p = machine_.segment(psp);
    if (handle >= p.get(L::kPspHandleCount)) return std::nullopt;
    const std::uint32_t table = p.get(L::kPspHandleTable);
    return FarPtr{static_cast<std::uint16_t>(table >> 16), static_cast<std::uint16_t>(table)}.plus(
        handle);
}

FileTable::Entry* Dos::entry_of(std::uint16_t handle, std::uint8_t* index) {
    const auto slot = handle_slot(current_psp_, handle);
    if (!slot) return nullptr;
    const std::uint8_t at = machine_.memory().read8(*slot);
    if (index) *index = at;
    return at == L::kClosedHandle ? nullptr : files_.at(at);
}

std::optional<std::uint16_t> Dos::free_handle(std::uint16_t psp) const {
    for (std::uint16_t h = 0;; ++h) {
        const auto slot = handle_slot(psp, h);
        if (!slot) return std::nullopt;
        if (machine_.memory().read8(*slot) == L::kClosedHandle) return h;
    }
}

DosError Dos::install_handle(FileTable::Entry entry, std::uint16_t& handle) {
    const auto free = free_handle(current_psp_);
    if (!free) {
        if (entry.fd >= 0) ::close(entry.fd);
        return DosError::TooManyOpenFiles;
    }
    const int fd = entry.fd;
    const auto index = files_.add(std::move(entry));
    if (!index) {
        if (fd >= 0) ::close(fd);
        return DosError::TooManyOpenFiles;
    }
    machine_.memory().write8(*handle_slot(current_psp_, *free), *index);
    handle = *free;
    return DosError::None;
}

void Dos::close_handle(std::uint16_t psp, std::uint16_t handle) {
    const auto slot = handle_slot(psp, handle);
    if (!slot) return;
    const std::uint8_t index = machine_.memory().read8(*slot);
    machine_.memory().write8(*slot, L::kClosedHandle);
    if (index != L::kClosedHandle) files_.release(index);
}

DosError Dos::open_file(std::string_view name, std::uint8_t mode, std::uint16_t attributes,
                        bool create, bool must_be_new, std::uint16_t& handle) {
    if (!create && (mode & 0x07) > 2) return DosError::InvalidAccess;
    DosPath path;
    DosName parsed;
    if (const DosError e = locate(name, path, &parsed); e != DosError::None) return e;
    if (parsed.wildcards) return create ? DosError::PathNotFound : DosError::FileNotFound;
    // A free handle and a free entry of the file table first, as DOS takes them: without
    // them nothing on the drive is made or emptied.
    if (!free_handle(current_psp_) || files_.full()) return DosError::TooManyOpenFiles;
    if (const DeviceName* device = device_named(path)) {
        FileTable::Entry entry;
        entry.device = device->device;
        entry.info = device->info;
        entry.mode = create ? 0x02 : mode;
        entry.dos_name = std::string(device->name);
        return install_handle(std::move(entry), handle);
    }
    DirectoryEntry found;
    const DosError e = drive_.find(path, found);
    if (e == DosError::PathNotFound || (e == DosError::FileNotFound && !create)) return e;
    if (path.empty()) return DosError::AccessDenied;  // the root itself
    FileTable::Entry entry;
    entry.mode = create ? static_cast<std::uint8_t>(0x02) : mode;
    entry.info = FileTable::kDriveC | FileTable::kNotWritten;
    entry.dos_name = path.back();
    if (e == DosError::None) {
        if (must_be_new) return DosError::FileExists;
        if (found.is_directory()) return DosError::AccessDenied;
        const bool writes = create || (mode & 0x07) != 0;
        if (writes && (found.attributes & dos_attribute::kReadOnly)) return DosError::AccessDenied;
        const int flags = create               ? O_RDWR | O_TRUNC
                          : (mode & 0x07) == 0 ? O_RDONLY
                          : (mode & 0x07) == 1 ? O_WRONLY
                                               : O_RDWR;
        entry.fd = drive_.open(found, flags);
        if (entry.fd < 0) return dos_error_of(errno, DosError::AccessDenied);
    } else if (const DosError made = drive_.create(path, entry.fd); made != DosError::None) {
        // Something DOS does not see has the name (a link out of the drive): DOS cannot make
        // the file; only 5Bh says that a file exists.
        return made == DosError::FileExists && !must_be_new ? DosError::AccessDenied : made;
    }
    if (create && (attributes & dos_attribute::kReadOnly)) {
        struct stat st {};
        if (::fstat(entry.fd, &st) == 0) ::fchmod(entry.fd, st.st_mode & ~0222u);
    }
    return install_handle(std::move(entry), handle);
}

Dos::Critical Dos::critical_error(Registers& regs, std::uint8_t kind, std::uint16_t code) {
    // The handler runs out of DOS, with the critical error flag set.
    Memory& mem = machine_.memory();
    const FarPtr in_dos = dos_address(kInDosFlag);
    const FarPtr flag = dos_address(kCriticalErrorFlag);
    const std::uint8_t saved_in_dos = mem.read8(in_dos);
    Registers h = regs;
    h.set_ah(kind);
    h.set_al((kind & 0x80) ? 0 : kDrive);
    h.di = code;
    h.bp = memory_map::kDosSegment;
    h.si = (kind & 0x80) ? kPrinterHeader : static_cast<std::uint16_t>(kListOfLists + 0x22);
    mem.write8(in_dos, 0);
    mem.write8(flag, 1);
    try {
        machine_.interrupt(0x24, h);
    } catch (...) {
        mem.write8(flag, 0);
        mem.write8(in_dos, saved_in_dos);
        throw;
    }
    mem.write8(flag, 0);
    mem.write8(in_dos, saved_in_dos);
    switch (h.al()) {
        case 0:
            return Critical::Ignore;
        case 1:
            return Critical::Retry;
        case 2:
            terminate(regs, 0, kEndedByCriticalError, 0);
        default:
            last_error_ = extended_error(code == 0x0B ? DosError::ReadFault : DosError::WriteFault);
            return Critical::Fail;
    }
}

DosError Dos::read_entry(Registers& regs, FileTable::Entry& entry, std::span<std::uint8_t> into,
                         std::size_t& done) {
    done = 0;
    if (into.empty()) return DosError::None;
    switch (entry.device) {
        case Device::None: {
            if (entry.position > 0x7FFFFFFFu) return DosError::None;  // past any end
            const ssize_t n =
                ::pread(entry.fd, into.data(), into.size(), static_cast<off_t>(entry.position));
            if (n < 0) return DosError::ReadFault;
            done = static_cast<std::size_t>(n);
            entry.position += static_cast<std::uint32_t>(n);
            return DosError::None;
        }
        case Device::Console:
            if (entry.info & FileTable::kRawMode) {
                for (auto& b : into)
                    b = read_console_key(regs, false);
                done = into.size();
            } else {
                done = read_console_line(regs, into);
            }
            return DosError::None;
        case Device::HostInput:
            if (streams_) done = streams_->read(into);
            return DosError::None;
        default:
            return DosError::None;  // the other devices are at their end at once
    }
}

DosError Dos::write_entry(Registers& regs, FileTable::Entry& entry,
                          std::span<const std::uint8_t> bytes, std::size_t& done, bool expanded) {
    done = 0;
    switch (entry.device) {
        case Device::None: {
            if (bytes.empty()) {
                // Writing nothing cuts the file where the handle stands.
                if (::ftruncate(entry.fd, static_cast<off_t>(entry.position)) != 0)
                    return DosError::AccessDenied;
                entry.info &= static_cast<std::uint16_t>(~FileTable::kNotWritten);
                return DosError::None;
            }
            // A DOS file ends at 4 GiB less a byte, the most its 32-bit size and position hold:
            // what would go past it is not written, as on a full disk, and the position never
            // wraps to the start of the file.
            const std::size_t room =
                std::min<std::size_t>(bytes.size(), 0xFFFFFFFFu - entry.position);
            if (room == 0) return DosError::None;
            const ssize_t n =
                ::pwrite(entry.fd, bytes.data(), room, static_cast<off_t>(entry.position));
            // A full disk takes fewer bytes, which the count says; no error, as DOS does.
            if (n < 0) return errno == ENOSPC ? DosError::None : DosError::WriteFault;
            done = static_cast<std::size_t>(n);
            entry.position += static_cast<std::uint32_t>(n);
            entry.info &= static_cast<std::uint16_t>(~FileTable::kNotWritten);
            return DosError::None;
        }
        case Device::Console:
            console_device_write(regs, bytes, !expanded && (entry.info & FileTable::kRawMode) == 0);
            done = bytes.size();
            return DosError::None;
        case Device::HostOutput:
        case Device::HostError:
            if (!bytes.empty() && streams_ &&
                !streams_->write(entry.device == Device::HostOutput ? HostStreams::Stream::Output
                                                                    : HostStreams::Stream::Error,
                                 bytes))
                return DosError::WriteFault;
            done = bytes.size();
            return DosError::None;
        case Device::Printer:
            // A printer that is off, out of paper or failing is a critical error for each
            // byte it does not take.
            for (const std::uint8_t c : bytes) {
                for (;;) {
                    Registers p = regs;
                    p.ax = c;
                    p.dx = 0;
                    machine_.interrupt(0x17, p);
                    if ((p.ah() & kPrinterTrouble) == 0) break;
                    const Critical answer = critical_error(regs, 0x81, 0x02);
                    if (answer == Critical::Fail) return DosError::FailOnInt24;
                    if (answer == Critical::Ignore) break;
                }
                ++done;
            }
            return DosError::None;
        default:
            done = bytes.size();
            return DosError::None;
    }
}

// 57h: AL = 00h CX = time, DX = date of the file; AL = 01h set them from CX and DX (the file
// keeps them when it closes).
void Dos::file_time(Registers& r) {
    FileTable::Entry* e = entry_of(r.bx);
    if (!e) return set_error(r, DosError::InvalidHandle);
    if (r.al() > 1) return set_error(r, DosError::InvalidFunction);
    if (r.al() == 1) {
        if (e->is_file()) {
            e->stamp = DosTimestamp{r.cx, r.dx};
            stamp_file(e->fd, *e->stamp);
        }
        return clear_carry(r);
    }
    DosTimestamp stamp;
    struct stat st {};
    if (e->stamp)
        stamp = *e->stamp;
    else if (e->is_file() && ::fstat(e->fd, &st) == 0)
        stamp = dos_timestamp(static_cast<std::int64_t>(st.st_mtime));
    else
        stamp = dos_timestamp(static_cast<std::int64_t>(::time(nullptr)));
    r.cx = stamp.time;
    r.dx = stamp.date;
    clear_carry(r);
}

// 5Ah: DS:DX = a folder's path ending in a backslash and room for 13 more bytes; makes a new
// file there with a name of its own, appended to the path, and opens it: AX = handle.
void Dos::create_temporary(Registers& r) {
    Memory& mem = machine_.memory();
    std::string folder;
    if (const DosError e = read_name(FarPtr{r.ds, r.dx}, folder); e != DosError::None)
        return set_error(r, e);
    // The name given back names the file made: a separator goes before it when the path has
    // none at its end.
    const std::size_t given = folder.size();
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/' && folder.back() != ':')
        folder += '\\';
    for (int attempt = 0; attempt < 0x100; ++attempt) {
        const std::uint32_t seed = machine_.segment(0x40).get(Field<std::uint32_t>{0x6C});
        const std::string name = hex((seed + temporary_names_++) & 0xFFFFFFu, 8);
        std::uint16_t handle = 0;
        const DosError e = open_file(folder + name, 0x02, r.cx, true, true, handle);
        if (e == DosError::FileExists) continue;
        if (e != DosError::None) return set_error(r, e);
        mem.write_string(FarPtr{r.ds, r.dx}.plus(static_cast<int>(given)),
                         folder.substr(given) + name);
        r.ax = handle;
        return clear_carry(r);
    }
    set_error(r, DosError::CannotMake);
}

// 44h I/O control for handle BX (or drive BL): AL = 00h DX = device information; 01h set it
// from DL (DH = 0; only devices, raw or cooked in bit 5); 06h AL = FFh when input is ready,
// 00h at the end; 07h AL = FFh output ready; 08h AX = 1, the drive is fixed; 09h DX = 0, the
// drive is local; 0Ah DX = 0, the handle is local; 0Bh the sharing retries are taken; 0Eh AL =
// 0, one letter for the drive. Other subfunctions: error 1.
void Dos::ioctl(Registers& r) {
    const auto drive_ok = [&] { return r.bl() == 0 || r.bl() == kDrive + 1; };
    switch (r.al()) {
        case 0x00:
        case 0x01:
        case 0x06:
        case 0x07:
        case 0x0A: {
            FileTable::Entry* e = entry_of(r.bx);
            if (!e) return set_error(r, DosError::InvalidHandle);
            if (r.al() == 0x00) {
                r.dx = e->info;
            } else if (r.al() == 0x01) {
                if (r.dh() != 0 || e->is_file()) return set_error(r, DosError::InvalidData);
                e->info = static_cast<std::uint16_t>((e->info & ~FileTable::kRawMode) |
                                                     (r.dl() & FileTable::kRawMode));
            } else if (r.al() == 0x06) {
                bool ready = false;
                if (e->is_file()) {
                    struct stat st {};
                    ready = ::fstat(e->fd, &st) == 0 &&
                            e->position < static_cast<std::uint64_t>(st.st_size);
                } else if (e == entry_of(0)) {
                    ready = standard_input_waiting();
                } else {
                    ready = e->device == Device::Console || e->device == Device::Null;
                }
                r.set_al(ready ? 0xFF : 0x00);
            } else if (r.al() == 0x07) {
                r.set_al(0xFF);
            } else {
                r.dx = 0;
            }
            return clear_carry(r);
        }
        case 0x08:
            if (!drive_ok()) return set_error(r, DosError::InvalidDrive);
            r.ax = 1;
            return clear_carry(r);
        case 0x09:
            if (!drive_ok()) return set_error(r, DosError::InvalidDrive);
            r.dx = 0;
            return clear_carry(r);
        case 0x0B:
            return clear_carry(r);
        case 0x0E:
            if (!drive_ok()) return set_error(r, DosError::InvalidDrive);
            r.set_al(0);
            return clear_carry(r);
        default:
            return set_error(r, DosError::InvalidFunction);
    }
}

// 3Ch create (or empty) the file DS:DX with attributes CX, open for reading and writing; 3Dh
// open DS:DX with access AL (bits 0-2: 0 read, 1 write, 2 both; the sharing bits are taken as
// given, 80h: the handle is not inherited); both AX = the lowest free handle. 3Eh close BX.
// 3Fh read CX bytes from BX to DS:DX, 40h write them (CX = 0 cuts a file there); AX = the
// bytes done. 42h move BX's position by CX:DX from the start (AL = 0), the position (1) or
// the end (2): DX:AX = the new position. 45h AX = a new handle for BX's file; 46h makes CX a
// second handle for it (closing what CX was). 5Bh as 3Ch but error 50h when the file exists.
// 68h commit BX's file to the host's disk.
void Dos::handle_call(Registers& r) {
    Memory& mem = machine_.memory();
    switch (r.ah()) {
        case 0x3C:
        case 0x3D:
        case 0x5B: {
            std::uint16_t handle = 0;
            const bool create = r.ah() != 0x3D;
            std::string name;
            DosError e = read_name(FarPtr{r.ds, r.dx}, name);
            if (e == DosError::None)
                e = open_file(name, r.al(), r.cx, create, r.ah() == 0x5B, handle);
            if (e != DosError::None) return set_error(r, e);
            r.ax = handle;
            return clear_carry(r);
        }
        case 0x3E:
            if (!entry_of(r.bx)) return set_error(r, DosError::InvalidHandle);
            close_handle(current_psp_, r.bx);
            return clear_carry(r);
        case 0x3F: {
            FileTable::Entry* e = entry_of(r.bx);
            if (!e) return set_error(r, DosError::InvalidHandle);
            if (!e->may_read()) return set_error(r, DosError::AccessDenied);
            std::vector<std::uint8_t> buffer(r.cx);
            std::size_t done = 0;
            if (const DosError err = read_entry(r, *e, buffer, done); err != DosError::None)
                return set_error(r, err);
            buffer.resize(done);
            mem.write_bytes(FarPtr{r.ds, r.dx}, buffer);
            r.ax = static_cast<std::uint16_t>(done);
            return clear_carry(r);
        }
        case 0x40: {
            FileTable::Entry* e = entry_of(r.bx);
            if (!e) return set_error(r, DosError::InvalidHandle);
            if (!e->may_write()) return set_error(r, DosError::AccessDenied);
            const std::vector<std::uint8_t> bytes = mem.read_bytes(FarPtr{r.ds, r.dx}, r.cx);
            std::size_t done = 0;
            if (const DosError err = write_entry(r, *e, bytes, done); err != DosError::None)
                return set_error(r, err);
            r.ax = static_cast<std::uint16_t>(done);
            return clear_carry(r);
        }
        case 0x42: {
            FileTable::Entry* e = entry_of(r.bx);
            if (!e) return set_error(r, DosError::InvalidHandle);
            if (r.al() > 2) return set_error(r, DosError::InvalidFunction);
            std::int64_t position = 0;
            if (e->is_file()) {
                const auto offset =
                    static_cast<std::int32_t>((static_cast<std::uint32_t>(r.cx) << 16) | r.dx);
                std::int64_t base = 0;
                if (r.al() == 1) base = e->position;
                if (r.al() == 2) {
                    struct stat st {};
                    if (::fstat(e->fd, &st) == 0) base = st.st_size;
                }
                // A position before the start is kept as the 32-bit value it wraps to; reads
                // and writes there find nothing.
                e->position = static_cast<std::uint32_t>(base + offset);
                position = e->position;
            }
            r.ax = static_cast<std::uint16_t>(position);
            r.dx = static_cast<std::uint16_t>(position >> 16);
            return clear_carry(r);
        }
        case 0x44:
            return ioctl(r);
        case 0x45: {
            std::uint8_t index = 0;
            if (!entry_of(r.bx, &index)) return set_error(r, DosError::InvalidHandle);
            const auto free = free_handle(current_psp_);
            if (!free) return set_error(r, DosError::TooManyOpenFiles);
            files_.reference(index);
            mem.write8(*handle_slot(current_psp_, *free), index);
            r.ax = *free;
            return clear_carry(r);
        }
        case 0x46: {
            std::uint8_t index = 0;
            if (!entry_of(r.bx, &index)) return set_error(r, DosError::InvalidHandle);
            const auto slot = handle_slot(current_psp_, r.cx);
            if (!slot) return set_error(r, DosError::InvalidHandle);
            if (r.cx != r.bx) {
                files_.reference(index);
                close_handle(current_psp_, r.cx);
                mem.write8(*slot, index);
            }
            return clear_carry(r);
        }
        case 0x57:
            return file_time(r);
        case 0x5A:
            return create_temporary(r);
        case 0x68: {
            FileTable::Entry* e = entry_of(r.bx);
            if (!e) return set_error(r, DosError::InvalidHandle);
            if (e->is_file()) ::fsync(e->fd);
            return clear_carry(r);
        }
        default:
            return unknown_function(r);
    }
}

}  // namespace tsrdesk::platform
