// What a person is told when a transfer between desks ends: what happened, with sysserv's
// result where one ended it, and what to do next; and the message box that tells it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desk/shell/transfer/transfer_session.h"

namespace tsrdesk::shell {

class Dialogs;

struct TransferMessage {
    bool trouble = false;  // a refusal (beeps) rather than a notice
    std::string title;
    std::vector<std::string> lines;
};

// sysserv's result as words: "result 02h: a time-out after the block began".
std::string block_result_words(std::uint8_t code, bool sending);

// The sender's message, for a parcel named `what` ("the note"). None when the person stopped
// the waiting before anything went.
std::optional<TransferMessage> sent_message(const SendResult& result, std::string_view what);

// The receiver's message for a transfer that did not bring a parcel. None when the person
// stopped the waiting before anything came.
std::optional<TransferMessage> arrival_failure_message(const TransferEnd& end);

// A message box with `message`: one that beeps for trouble, a titled one otherwise.
void tell(Dialogs& dialogs, const TransferMessage& message);

}  // namespace tsrdesk::shell
