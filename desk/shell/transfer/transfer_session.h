// One parcel from one desk to another, as the blocks of the desk's transfer format go over the
// link: the sender's header, the receiver's answer to it, the data blocks, and the receiver's
// last answer, which says what it did with the parcel. The receiver keeps what arrives apart
// until the check over the whole parcel has held; nothing is stored by the session itself.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "desk/shell/transfer/transfer_format.h"
#include "desk/shell/transfer/transfer_link.h"

namespace tsrdesk::shell {

// How long a side waits for the other. A sender waits for a person to start the receiving;
// once under way, the two desks call within moments of each other, and at the end the
// receiving desk may ask its person before it answers.
inline constexpr std::uint32_t kFirstAnswerTicks = ticks_for_seconds(30);
inline constexpr std::uint32_t kNextBlockTicks = ticks_for_seconds(10);
inline constexpr std::uint32_t kLastAnswerTicks = ticks_for_seconds(120);

enum class TransferStage {
    Start,       // the header: a sender waits for a receiver, a receiver for a sender
    Answer,      // the receiver's answer to the header
    Data,        // the data blocks
    LastAnswer,  // the receiver's answer to the whole parcel
};

struct TransferEnd {
    enum class Cause {
        Done,
        Line,      // sysserv ended a call with `code`
        Stopped,   // the person pressed Esc
        NoAnswer,  // no desk answered in time
        Refused,   // the receiver did not take the parcel; `detail` says why
        Damaged,   // the check over the whole parcel failed
        Garbled,   // a block that is not what the desk's format has there; `detail` says what
    };
    Cause cause = Cause::Done;
    TransferStage stage = TransferStage::Start;
    std::uint8_t code = block_result::kDone;
    std::uint16_t announced = 0;  // the length of a block too long for the buffer
    std::string detail;
};

struct TransferWatch {
    // Before a call that repeats one no desk answered; false stops the transfer.
    std::function<bool(TransferStage, std::uint32_t waited_ticks)> waiting;
    // A header has come or gone, and after each data block: the bytes moved of the header's
    // length. False stops the transfer.
    std::function<bool(const ParcelHeader&, std::size_t done)> moved;
};

struct SendResult {
    TransferEnd end;
    std::optional<ParcelReply> verdict;  // the receiver's last answer, when it came
};
// `parcel`: 1 to kLargestParcel bytes.
SendResult send_parcel(TransferLink& link, ParcelKind kind, std::span<const std::uint8_t> parcel,
                       const TransferWatch& watch);

struct Arrival {
    TransferEnd end;
    ParcelHeader header;
    std::vector<std::uint8_t> parcel;  // whole and checked when end.cause is Done
};
// Why this desk does not take a parcel that a header announces, if it does not.
using ParcelRefusal = std::function<std::optional<std::string>(const ParcelHeader&)>;
// Waits for a parcel until the person stops it, and takes it; after a Done the sender waits
// for answer_parcel.
Arrival receive_parcel(TransferLink& link, const ParcelRefusal& refusal,
                       const TransferWatch& watch);
// The receiver's last answer; false when the sender did not take it.
bool answer_parcel(TransferLink& link, const ParcelHeader& header, ReplyOutcome outcome,
                   const std::string& reason, const TransferWatch& watch);

}  // namespace tsrdesk::shell
