// Names on drive C:: folders, the current folder, deleting, renaming, attributes, find first
// and next, free space, and the drive functions 0Dh, 0Eh and 19h.
#include <algorithm>

#include "platform/dos.h"
#include "platform/dos/layouts.h"
#include "platform/machine.h"

namespace tsrdesk::platform {

namespace {

namespace L = dos_layout;
namespace A = dos_attribute;

constexpr std::size_t kMaxNameBytes = 128;
constexpr std::uint16_t kFindCheckValue = 0x4E46;  // "FN": the DTA holds DOS's search
constexpr std::uint8_t kLastDrive = 5;             // A: to E: are letters; only C: is there
constexpr std::uint16_t kBytesPerSector = 512;
constexpr std::uint16_t kSectorsPerCluster = 64;

// Whether an entry with `attributes` shows to a search for `wanted` (CX of 4Eh): normal files
// always, hidden, system and folder entries only when asked for.
bool shows(std::uint8_t attributes, std::uint16_t wanted) {
    if (wanted == A::kVolume) return (attributes & A::kVolume) != 0;
    if (attributes & A::kVolume) return false;
    const std::uint8_t special = attributes & (A::kHidden | A::kSystem | A::kDirectory);
    return (special & ~wanted) == 0;
}

bool is_ancestor_or_same(const DosPath& folder, const DosPath& of) {
    return folder.size() <= of.size() && std::equal(folder.begin(), folder.end(), of.begin());
}

}  // namespace

DosError Dos::read_name(FarPtr at, std::string& out) const {
    out = machine_.memory().read_string(at, kMaxNameBytes);
    // A name is at most 127 characters and the NUL that ends it: bytes without an end within
    // them name nothing (they are not cut to a name they begin with).
    return out.size() < kMaxNameBytes ? DosError::None : DosError::PathNotFound;
}

DosError Dos::locate_at(FarPtr at, DosPath& out, DosName* parsed) const {
    std::string name;
    if (const DosError e = read_name(at, name); e != DosError::None) return e;
    return locate(name, out, parsed);
}

DosError Dos::locate(std::string_view text, DosPath& out, DosName* parsed) const {
    const ParsedDosName p = parse_dos_name(text);
    if (p.error != DosError::None) return p.error;
    if (p.name.drive && *p.name.drive != kDrive) return DosError::PathNotFound;
    if (!drive_.mounted()) return DosError::PathNotFound;
    const auto resolved = resolve(current_folder_, p.name);
    if (!resolved) return DosError::PathNotFound;
    out = *resolved;
    if (parsed) *parsed = p.name;
    return DosError::None;
}

DosError Dos::find_from(FarPtr dta, bool first) {
    Memory& mem = machine_.memory();
    const SegmentView d(mem, dta);
    if (d.get(L::kFindCheck) != kFindCheckValue) return DosError::NoMoreFiles;
    const std::uint16_t folder_number = d.get(L::kFindDirectory);
    if (folder_number >= search_folders_.size()) return DosError::NoMoreFiles;
    const DosPath& folder = search_folders_[folder_number];
    FcbName pattern;
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<char>(mem.read8(dta.plus(static_cast<int>(L::kFindPattern + i))));
    const std::uint8_t wanted = d.get(L::kFindAttributes);

    // Find first reads the folder; find next goes on in what it read, so that a long search
    // reads it once. An entry deleted meanwhile is passed over, as DOS passes over a deleted
    // directory entry.
    if (first || listed_folder_ != folder_number) {
        listed_folder_ = folder_number;
        listing_.clear();
        if (drive_.list(folder, listing_) != DosError::None) {
            listed_folder_ = kNoListing;
            return DosError::NoMoreFiles;
        }
        if (!folder.empty()) {
            // A subfolder begins with its "." and ".." entries, as on a FAT disk.
            DirectoryEntry self;
            if (drive_.find(folder, self) == DosError::None) {
                DirectoryEntry up = self;
                self.dos_name = ".";
                up.dos_name = "..";
                listing_.insert(listing_.begin(), {self, up});
            }
        }
    }
    const std::vector<DirectoryEntry>& entries = listing_;
    for (std::size_t i = d.get(L::kFindNextEntry); i < entries.size(); ++i) {
        const DirectoryEntry& e = entries[i];
        const auto name = to_fcb_name(e.dos_name, false);
        if (!name || !matches(pattern, *name) || !shows(e.attributes, wanted)) continue;
        if (!first && !drive_.still_there(e)) continue;
        d.set(L::kFindNextEntry, static_cast<std::uint16_t>(i + 1));
        d.set(L::kFoundAttribute, e.attributes);
        d.set(L::kFoundTime, e.stamp.time);
        d.set(L::kFoundDate, e.stamp.date);
        d.set(L::kFoundSize, e.size);
        mem.fill(dta.plus(L::kFoundName), 13, 0);
        mem.write_string(dta.plus(L::kFoundName), e.dos_name);
        return DosError::None;
    }
    d.set(L::kFindNextEntry,
          static_cast<std::uint16_t>(std::min<std::size_t>(entries.size(), 0xFFFF)));
    return DosError::NoMoreFiles;
}

// 4Eh: the first entry that the name at DS:DX (wildcards in its last part) and the attributes
// CX find, into the DTA; error 3 for a missing folder, 12h when nothing matches.
void Dos::find_first(Registers& r) {
    DosPath path;
    DosName parsed;
    if (const DosError e = locate_at(FarPtr{r.ds, r.dx}, path, &parsed); e != DosError::None)
        return set_error(r, e == DosError::FileNotFound ? DosError::NoMoreFiles : e);
    FcbName pattern;
    pattern.fill('?');
    DosPath folder = path;
    if (!parsed.trailing_separator && !path.empty()) {
        const auto fcb = to_fcb_name(path.back(), true);
        if (!fcb) return set_error(r, DosError::NoMoreFiles);
        pattern = *fcb;
        folder.pop_back();
    }
    DirectoryEntry dir;
    if (drive_.find(folder, dir) != DosError::None || !dir.is_directory())
        return set_error(r, DosError::PathNotFound);
    auto known = std::find(search_folders_.begin(), search_folders_.end(), folder);
    if (known == search_folders_.end()) {
        if (search_folders_.size() >= 0xFFFF) {
            search_folders_.clear();
            listed_folder_ = kNoListing;
        }
        search_folders_.push_back(folder);
        known = search_folders_.end() - 1;
    }
    Memory& mem = machine_.memory();
    const SegmentView d(mem, dta_);
    mem.fill(dta_, 0x15, 0);
    d.set(L::kFindDrive, static_cast<std::uint8_t>(kDrive + 1));
    for (std::size_t i = 0; i < pattern.size(); ++i)
        mem.write8(dta_.plus(static_cast<int>(L::kFindPattern + i)),
                   static_cast<std::uint8_t>(pattern[i]));
    d.set(L::kFindAttributes, r.cl());
    d.set(L::kFindNextEntry, std::uint16_t{0});
    d.set(L::kFindDirectory, static_cast<std::uint16_t>(known - search_folders_.begin()));
    d.set(L::kFindCheck, kFindCheckValue);
    if (const DosError e = find_from(dta_, true); e != DosError::None) return set_error(r, e);
    clear_carry(r);
}

// 4Fh: the next entry of the search in the DTA; error 12h after the last.
void Dos::find_next(Registers& r) {
    if (const DosError e = find_from(dta_, false); e != DosError::None) return set_error(r, e);
    clear_carry(r);
}

// 43h: AL = 00h CX = the attributes of the file or folder DS:DX; AL = 01h set them from CX
// (read-only is the one the host keeps; a folder's or label's bit cannot be set).
void Dos::file_attributes(Registers& r) {
    DosPath path;
    if (const DosError e = locate_at(FarPtr{r.ds, r.dx}, path); e != DosError::None)
        return set_error(r, e);
    DirectoryEntry found;
    if (const DosError e = drive_.find(path, found); e != DosError::None) return set_error(r, e);
    if (r.al() == 0x00) {
        r.cx = found.attributes;
        return clear_carry(r);
    }
    if (r.al() != 0x01) return set_error(r, DosError::InvalidFunction);
    if (r.cx & (A::kVolume | A::kDirectory)) return set_error(r, DosError::AccessDenied);
    if (!found.is_directory()) {
        if (const DosError e = drive_.set_read_only(found, (r.cx & A::kReadOnly) != 0);
            e != DosError::None)
            return set_error(r, e);
    }
    clear_carry(r);
}

// 56h: renames (or moves, within the drive) the file DS:DX to ES:DI; error 5 when the new
// name exists.
void Dos::rename(Registers& r) {
    DosPath from, to;
    DosName from_name, to_name;
    if (const DosError e = locate_at(FarPtr{r.ds, r.dx}, from, &from_name); e != DosError::None)
        return set_error(r, e);
    if (const DosError e = locate_at(FarPtr{r.es, r.di}, to, &to_name); e != DosError::None)
        return set_error(r, e);
    if (from_name.wildcards || to_name.wildcards || from.empty() || to.empty())
        return set_error(r, DosError::FileNotFound);
    DirectoryEntry found;
    if (const DosError e = drive_.find(from, found); e != DosError::None) return set_error(r, e);
    DirectoryEntry existing;
    if (drive_.find(to, existing) == DosError::None) return set_error(r, DosError::AccessDenied);
    if (found.is_directory() && is_ancestor_or_same(from, to))
        return set_error(r, DosError::AccessDenied);
    if (const DosError e = drive_.rename(found, to); e != DosError::None) return set_error(r, e);
    clear_carry(r);
}

// 0Dh reset the disks (nothing to do); 0Eh select drive DL (only C: is there): AL = the
// number of drive letters; 19h AL = the current drive (2, C:); 36h DL = drive (0 current, 3
// C:): AX sectors per cluster, BX free clusters, CX bytes per sector, DX clusters, AX = FFFFh
// for a drive that is not there; 39h make, 3Ah remove, 3Bh change to the folder DS:DX; 41h
// delete the file DS:DX; 43h attributes; 47h the current folder of drive DL (0 current, 3
// C:) into the 64 bytes at DS:SI, without drive and first backslash; 4Eh/4Fh find; 56h rename.
void Dos::drive_call(Registers& r) {
    switch (r.ah()) {
        case 0x0D:
            return;
        case 0x0E:
            r.set_al(kLastDrive);
            return;
        case 0x19:
            r.set_al(kDrive);
            return;
        case 0x36: {
            if ((r.dl() != 0 && r.dl() != kDrive + 1) || !drive_.mounted()) {
                r.ax = 0xFFFF;
                return;
            }
            const HostDrive::Space space = drive_.space();
            constexpr std::uint64_t kCluster = std::uint64_t{kBytesPerSector} * kSectorsPerCluster;
            const auto total = std::min<std::uint64_t>(space.total_bytes / kCluster, 0xFFFF);
            const auto free = std::min<std::uint64_t>(space.free_bytes / kCluster, total);
            r.ax = kSectorsPerCluster;
            r.bx = static_cast<std::uint16_t>(free);
            r.cx = kBytesPerSector;
            r.dx = static_cast<std::uint16_t>(total);
            return;
        }
        case 0x39:
        case 0x3A:
        case 0x3B:
        case 0x41: {
            DosPath path;
            DosName parsed;
            if (const DosError e = locate_at(FarPtr{r.ds, r.dx}, path, &parsed);
                e != DosError::None)
                return set_error(r, r.ah() == 0x41 ? e : DosError::PathNotFound);
            if (parsed.wildcards)
                return set_error(r,
                                 r.ah() == 0x41 ? DosError::FileNotFound : DosError::PathNotFound);
            DirectoryEntry found;
            const DosError where = drive_.find(path, found);
            if (r.ah() == 0x39) {
                if (where == DosError::None) return set_error(r, DosError::AccessDenied);
                if (const DosError e = drive_.make_folder(path); e != DosError::None)
                    return set_error(r, e);
                return clear_carry(r);
            }
            if (r.ah() == 0x41) {
                if (where != DosError::None) return set_error(r, where);
                if (found.is_directory() || (found.attributes & A::kReadOnly))
                    return set_error(r, DosError::AccessDenied);
                if (const DosError e = drive_.remove(found); e != DosError::None)
                    return set_error(r, e);
                return clear_carry(r);
            }
            if (where != DosError::None || !found.is_directory())
                return set_error(r, DosError::PathNotFound);
            if (r.ah() == 0x3B) {
                current_folder_ = path;
                return clear_carry(r);
            }
            if (path.empty()) return set_error(r, DosError::AccessDenied);
            if (is_ancestor_or_same(path, current_folder_))
                return set_error(r, DosError::CurrentDirectory);
            if (const DosError e = drive_.remove_folder(found); e != DosError::None)
                return set_error(r, e);
            return clear_carry(r);
        }
        case 0x43:
            return file_attributes(r);
        case 0x47: {
            if (r.dl() != 0 && r.dl() != kDrive + 1) return set_error(r, DosError::InvalidDrive);
            std::string text = to_text(current_folder_);
            text.resize(std::min<std::size_t>(text.size(), 63));
            machine_.memory().write_string(FarPtr{r.ds, r.si}, text);
            r.ax = 0x0100;
            return clear_carry(r);
        }
        case 0x4E:
            return find_first(r);
        case 0x4F:
            return find_next(r);
        case 0x56:
            return rename(r);
        default:
            return unknown_function(r);
    }
}

}  // namespace tsrdesk::platform
