// The open files and devices of DOS.
#include "platform/dos/file_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace tsrdesk::platform {

FileTable::FileTable() {
    set_standard(kStandardInput, Device::Console, kConsoleInfo);
    set_standard(kStandardOutput, Device::Console, kConsoleInfo);
    set_standard(kStandardError, Device::Console, kConsoleInfo);
    set_standard(kAux, Device::Aux, kAuxInfo);
    set_standard(kPrinter, Device::Printer, kPrinterInfo);
}

FileTable::~FileTable() {
    for (auto& e : entries_)
        if (e.fd >= 0) ::close(e.fd);
}

void FileTable::set_standard(std::uint8_t index, Device device, std::uint16_t info) {
    Entry& e = entries_.at(index);
    e.device = device;
    e.info = info;
    e.mode = 0x02;
    e.references = 1;
    e.pinned = true;
    e.dos_name = device == Device::Aux ? "AUX" : device == Device::Printer ? "PRN" : "CON";
}

bool FileTable::full() const {
    return std::all_of(entries_.begin(), entries_.end(),
                       [](const Entry& e) { return e.references > 0 || e.pinned; });
}

std::optional<std::uint8_t> FileTable::add(Entry entry) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].references > 0 || entries_[i].pinned) continue;
        entry.references = 1;
        entry.pinned = false;
        entries_[i] = std::move(entry);
        return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;
}

FileTable::Entry* FileTable::at(std::uint8_t index) {
    if (index >= entries_.size()) return nullptr;
    Entry& e = entries_[index];
    return e.references > 0 || e.pinned ? &e : nullptr;
}

void FileTable::reference(std::uint8_t index) {
    if (Entry* e = at(index)) ++e->references;
}

void FileTable::release(std::uint8_t index) {
    Entry* e = at(index);
    if (!e || e->pinned) return;
    if (--e->references > 0) return;
    if (e->fd >= 0) {
        if (e->stamp) stamp_file(e->fd, *e->stamp);
        ::close(e->fd);
    }
    *e = Entry{};
}

}  // namespace tsrdesk::platform
