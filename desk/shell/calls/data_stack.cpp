// The desk's data stack in its own segment.
#include "desk/shell/calls/data_stack.h"

#include "platform/machine_fault.h"

namespace tsrdesk::shell {

platform::FarPtr DataStack::reserve(std::size_t bytes) {
    if (bytes > static_cast<std::size_t>(end_ - top_))
        throw platform::MachineFault("the desk's data area is full: " + std::to_string(bytes) +
                                     " bytes wanted, " + std::to_string(end_ - top_) +
                                     " left; too many dialogs are open inside each other");
    const platform::FarPtr at{segment_, top_};
    memory_->fill(at, bytes, 0);
    top_ = static_cast<std::uint16_t>(top_ + bytes);
    return at;
}

platform::FarPtr DataStack::put(std::span<const std::uint8_t> bytes) {
    const platform::FarPtr at = reserve(bytes.size());
    memory_->write_bytes(at, bytes);
    return at;
}

platform::FarPtr DataStack::put_strings(const std::vector<std::string>& strings, bool ended) {
    std::vector<std::uint8_t> bytes;
    for (const auto& s : strings) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
    }
    if (ended) bytes.push_back(0);
    return put(bytes);
}

}  // namespace tsrdesk::shell
