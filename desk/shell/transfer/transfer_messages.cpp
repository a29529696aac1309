// The messages of a transfer's end, one for each way it can end.
#include "desk/shell/transfer/transfer_messages.h"

#include <cstdio>

#include "desk/shell/dialogs/dialogs.h"

namespace tsrdesk::shell {

namespace {

using Cause = TransferEnd::Cause;
namespace result = block_result;

std::string hex(std::uint8_t code) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", code);
    return text;
}

std::string capitalised(std::string_view text) {
    std::string out(text);
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 0x20);
    return out;
}

TransferMessage trouble(std::vector<std::string> lines) {
    return {true, {}, std::move(lines)};
}

TransferMessage notice(std::string title, std::vector<std::string> lines) {
    return {false, std::move(title), std::move(lines)};
}

const std::string kCable = "Both desks must be started with tsrdesk --cable and the same path.";

// A call of sysserv that failed, on the side that sends (`sending`) or receives.
TransferMessage line_failure(const TransferEnd& end, bool sending) {
    const std::string why = "(" + block_result_words(end.code, sending) + ")";
    const std::string nothing_there = sending ? "Nothing of it is stored there, and nothing "
                                                "changed here."
                                              : "Nothing was stored: the note and the book are "
                                                "as they were.";
    switch (end.code) {
        case result::kTimedOut:
            return trouble({"The other desk stopped in the middle of a block " + why +
                                ": it was closed, or the cable came out.",
                            nothing_there, "Try again when both desks are ready."});
        case result::kBadCheck:
            if (sending)
                return trouble({"The other desk did not confirm a block " + why +
                                    ": it arrived damaged there, or the desk went away first.",
                                nothing_there,
                                "Send again; if it fails again, look at the cable."});
            return trouble({"A block arrived damaged " + why + ".", nothing_there,
                            "Ask for it again; if it fails again, look at the cable."});
        case result::kTooLong:
            return trouble(
                {"A block of " + std::to_string(end.announced) + " bytes came, more than the " +
                     std::to_string(kLargestBlock) + " a desk's block holds " + why + ".",
                 "What sends at the other end is not a desk of this kind.", nothing_there});
        default:
            return trouble({"sysserv ended the transfer " + why + ".", nothing_there});
    }
}

}  // namespace

std::string block_result_words(std::uint8_t code, bool sending) {
    const std::string name = "result " + hex(code) + "h";
    switch (code) {
        case result::kDone:
            return name + ": done";
        case result::kTooLong:
            return name + ": the block is larger than the buffer";
        case result::kTimedOut:
            return name + ": a time-out after the block began";
        case result::kBadCheck:
            return name + (sending ? ": no confirmation came" : ": the block's check failed");
        case result::kNoSuchFunction:
            return name + ": sysserv does not know the subfunction";
        case result::kNoConnection:
            return name + ": no connection";
        default:
            return name + ", which sysserv does not document";
    }
}

std::optional<TransferMessage> sent_message(const SendResult& sent, std::string_view what) {
    const TransferEnd& end = sent.end;
    const std::string item = capitalised(what);
    const std::string went_whole = item + " went over whole";
    const std::string no_connection = "(" + block_result_words(result::kNoConnection, true) + ")";
    switch (end.cause) {
        case Cause::Done:
            break;
        case Cause::Stopped:
            if (end.stage == TransferStage::Start) return std::nullopt;
            if (end.stage == TransferStage::LastAnswer)
                return notice("Sent", {went_whole + "; you stopped waiting for the other desk",
                                       "to say whether it kept it."});
            return trouble(
                {"Sending stopped: the other desk stores nothing that did not arrive "
                 "whole."});
        case Cause::NoAnswer:
            if (end.stage == TransferStage::Start)
                return trouble({"No desk answered in 30 seconds " + no_connection + ".",
                                "On the other desk choose Transfer, then Receive; then send again.",
                                kCable});
            if (end.stage == TransferStage::LastAnswer)
                return notice("Sent", {went_whole + ", but the other desk did not say",
                                       "within two minutes whether it kept it."});
            return trouble({"The other desk stopped answering in the middle of the transfer " +
                                no_connection + ": it stopped receiving, or was closed.",
                            "Nothing of it is stored there. Send again when it is ready."});
        case Cause::Line:
            return line_failure(end, true);
        case Cause::Refused:
            return trouble({"The other desk did not take " + std::string(what) + ":", end.detail});
        case Cause::Damaged:
        case Cause::Garbled:
            return trouble({"The other desk answered in a way this desk does not understand:",
                            end.detail, "Nothing of it is stored there."});
    }
    const ParcelReply& verdict = *sent.verdict;
    switch (verdict.outcome) {
        case ReplyOutcome::Stored:
            return notice("Sent",
                          {item + " arrived whole at the other desk and is kept there now."});
        case ReplyOutcome::Declined:
            return notice("Sent", {item + " arrived whole, but the other desk's person",
                                   "kept what they had."});
        case ReplyOutcome::Refused:
            return trouble(
                {item + " arrived whole, but the other desk did not keep it:", verdict.reason});
        case ReplyOutcome::Damaged:
            return trouble({item + " arrived damaged at the other desk: the check over the whole",
                            "did not hold, so nothing was stored there.",
                            "Send again; if it fails again, look at the cable."});
        case ReplyOutcome::GoAhead:
            break;
    }
    return trouble({"The other desk answered in a way this desk does not understand:",
                    "it said \"go ahead\" when everything had gone.", went_whole + "."});
}

std::optional<TransferMessage> arrival_failure_message(const TransferEnd& end) {
    const std::string nothing = "Nothing was stored: the note and the book are as they were.";
    switch (end.cause) {
        case Cause::Done:
            return std::nullopt;
        case Cause::Stopped:
            if (end.stage == TransferStage::Start) return std::nullopt;
            return trouble({"Receiving stopped.", nothing});
        case Cause::NoAnswer:
            return trouble({"The other desk stopped sending in the middle of the transfer (" +
                                block_result_words(result::kNoConnection, false) + ").",
                            nothing});
        case Cause::Line:
            return line_failure(end, false);
        case Cause::Refused:
            return trouble({"What came was not taken:", end.detail});
        case Cause::Damaged:
            return trouble({"What came is damaged: the check over the whole did not hold.", nothing,
                            "Ask for it again; if it fails again, look at the cable."});
        case Cause::Garbled:
            return trouble({"What came is not what a desk sends:", end.detail, nothing});
    }
    return std::nullopt;
}

void tell(Dialogs& dialogs, const TransferMessage& message) {
    if (message.trouble)
        dialogs.refuse(message.lines);
    else
        dialogs.inform(message.title, message.lines);
}

}  // namespace tsrdesk::shell
