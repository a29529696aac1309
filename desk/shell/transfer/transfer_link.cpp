// Repeated 61h/30h calls with the keyboard tested between them.
#include "desk/shell/transfer/transfer_link.h"

#include "desk/shell/calls/bios_calls.h"
#include "desk/shell/calls/sysserv_calls.h"
#include "desk/shell/transfer/transfer_format.h"
#include "platform/bda.h"

namespace tsrdesk::shell {

TransferLink::TransferLink(const Caller& caller, DataStack& data)
    : caller_(&caller), mark_(data), buffer_(data.reserve(kLargestBlock)) {}

template <typename Call>
TransferLink::Result TransferLink::repeat(std::optional<std::uint32_t> patience,
                                          const Between& between, Call call) {
    const std::uint32_t start = ticks(*caller_);
    for (;;) {
        Result result = call();
        if (result.code != block_result::kNoConnection) {
            result.end = result.code == block_result::kDone ? End::Done : End::Failed;
            return result;
        }
        // The count starts again from 0 at midnight.
        const std::uint32_t waited =
            (ticks(*caller_) + platform::bda::kTicksPerDay - start) % platform::bda::kTicksPerDay;
        if (patience && waited >= *patience) {
            result.end = End::WaitedOut;
            return result;
        }
        if (!between(waited)) {
            result.end = End::Stopped;
            return result;
        }
    }
}

TransferLink::Result TransferLink::send(std::span<const std::uint8_t> block,
                                        std::optional<std::uint32_t> patience,
                                        const Between& between) {
    caller_->memory().write_bytes(buffer_, block);
    const auto length = static_cast<std::uint16_t>(block.size());
    return repeat(patience, between, [&] {
        Result r;
        r.code = send_block(*caller_, buffer_, length).code;
        return r;
    });
}

TransferLink::Result TransferLink::receive(std::optional<std::uint32_t> patience,
                                           const Between& between) {
    return repeat(patience, between, [&] {
        Result r;
        const BlockResult got =
            receive_block(*caller_, buffer_, static_cast<std::uint16_t>(kLargestBlock));
        r.code = got.code;
        r.announced = got.length;
        if (got.code == block_result::kDone)
            r.block = caller_->memory().read_bytes(buffer_, got.length);
        return r;
    });
}

}  // namespace tsrdesk::shell
