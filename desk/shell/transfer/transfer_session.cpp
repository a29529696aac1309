// The two sides of a parcel's transfer.
#include "desk/shell/transfer/transfer_session.h"

namespace tsrdesk::shell {

namespace {

using Cause = TransferEnd::Cause;

TransferLink::Between between(const TransferWatch& watch, TransferStage stage) {
    return [&watch, stage](std::uint32_t waited) {
        return !watch.waiting || watch.waiting(stage, waited);
    };
}

// Why a link's call did not end with its block, as the end of the transfer.
TransferEnd ended(const TransferLink::Result& r, TransferStage stage) {
    TransferEnd end;
    end.stage = stage;
    end.code = r.code;
    end.announced = r.announced;
    switch (r.end) {
        case TransferLink::End::Done:
            end.cause = Cause::Done;
            break;
        case TransferLink::End::Failed:
            end.cause = Cause::Line;
            break;
        case TransferLink::End::Stopped:
            end.cause = Cause::Stopped;
            break;
        case TransferLink::End::WaitedOut:
            end.cause = Cause::NoAnswer;
            break;
    }
    return end;
}

TransferEnd failed(Cause cause, TransferStage stage, std::string detail) {
    TransferEnd end;
    end.cause = cause;
    end.stage = stage;
    end.detail = std::move(detail);
    return end;
}

bool moved(const TransferWatch& watch, const ParcelHeader& header, std::size_t done) {
    return !watch.moved || watch.moved(header, done);
}

// A reply that came, or why it cannot be taken as the answer to `header`.
book::Parsed<ParcelReply> reply_to(const TransferLink::Result& r, const ParcelHeader& header) {
    auto reply = decode_reply(r.block);
    if (reply && reply->crc != header.crc)
        return book::Parsed<ParcelReply>::refused("the other desk answered another transfer");
    return reply;
}

}  // namespace

SendResult send_parcel(TransferLink& link, ParcelKind kind, std::span<const std::uint8_t> parcel,
                       const TransferWatch& watch) {
    const ParcelHeader header = header_for(kind, parcel);
    auto r =
        link.send(encode_header(header), kFirstAnswerTicks, between(watch, TransferStage::Start));
    if (r.end != TransferLink::End::Done) return {ended(r, TransferStage::Start), std::nullopt};

    r = link.receive(kNextBlockTicks, between(watch, TransferStage::Answer));
    if (r.end != TransferLink::End::Done) return {ended(r, TransferStage::Answer), std::nullopt};
    const auto go = reply_to(r, header);
    if (!go) return {failed(Cause::Garbled, TransferStage::Answer, go.why()), std::nullopt};
    if (go->outcome != ReplyOutcome::GoAhead)
        return {failed(Cause::Refused, TransferStage::Answer, go->reason), std::nullopt};
    if (!moved(watch, header, 0))
        return {failed(Cause::Stopped, TransferStage::Data, {}), std::nullopt};

    for (std::uint16_t i = 0; i < header.blocks; ++i) {
        r = link.send(encode_chunk(parcel, i), kNextBlockTicks,
                      between(watch, TransferStage::Data));
        if (r.end != TransferLink::End::Done) return {ended(r, TransferStage::Data), std::nullopt};
        const std::size_t done = std::min<std::size_t>(parcel.size(), (i + 1u) * kChunkBytes);
        if (!moved(watch, header, done) && done < parcel.size())
            return {failed(Cause::Stopped, TransferStage::Data, {}), std::nullopt};
    }

    r = link.receive(kLastAnswerTicks, between(watch, TransferStage::LastAnswer));
    if (r.end != TransferLink::End::Done)
        return {ended(r, TransferStage::LastAnswer), std::nullopt};
    const auto verdict = reply_to(r, header);
    if (!verdict)
        return {failed(Cause::Garbled, TransferStage::LastAnswer, verdict.why()), std::nullopt};
    return {TransferEnd{}, *verdict};
}

Arrival receive_parcel(TransferLink& link, const ParcelRefusal& refusal,
                       const TransferWatch& watch) {
    Arrival arrival;
    auto r = link.receive(std::nullopt, between(watch, TransferStage::Start));
    if (r.end != TransferLink::End::Done) {
        arrival.end = ended(r, TransferStage::Start);
        return arrival;
    }
    const auto header = decode_header(r.block);
    const auto refuse = [&](Cause cause, const std::string& why) {
        // The sender waits for an answer: it hears why, if it is a desk at all.
        ParcelReply no{ReplyOutcome::Refused, header ? header->crc : 0, why};
        link.send(encode_reply(no), kNextBlockTicks, between(watch, TransferStage::Answer));
        arrival.end = failed(cause, TransferStage::Answer, why);
        return arrival;
    };
    if (!header) return refuse(Cause::Garbled, header.why());
    arrival.header = *header;
    if (refusal) {
        if (const auto why = refusal(*header)) return refuse(Cause::Refused, *why);
    }
    r = link.send(encode_reply({ReplyOutcome::GoAhead, header->crc, {}}), kNextBlockTicks,
                  between(watch, TransferStage::Answer));
    if (r.end != TransferLink::End::Done) {
        arrival.end = ended(r, TransferStage::Answer);
        return arrival;
    }
    const auto stopped = [&] {
        arrival.end = failed(Cause::Stopped, TransferStage::Data, {});
        return arrival;
    };
    if (!moved(watch, *header, 0)) return stopped();

    std::vector<std::uint8_t> parcel;
    parcel.reserve(header->length);
    for (std::uint16_t i = 0; i < header->blocks; ++i) {
        r = link.receive(kNextBlockTicks, between(watch, TransferStage::Data));
        if (r.end != TransferLink::End::Done) {
            arrival.end = ended(r, TransferStage::Data);
            return arrival;
        }
        if (const auto why = take_chunk(r.block, *header, i, parcel)) {
            arrival.end = failed(Cause::Garbled, TransferStage::Data, *why);
            return arrival;
        }
        if (!moved(watch, *header, parcel.size()) && parcel.size() < header->length)
            return stopped();
    }
    if (crc32(parcel) != header->crc) {
        answer_parcel(link, *header, ReplyOutcome::Damaged, {}, watch);
        arrival.end = failed(Cause::Damaged, TransferStage::Data, {});
        return arrival;
    }
    arrival.parcel = std::move(parcel);
    return arrival;
}

bool answer_parcel(TransferLink& link, const ParcelHeader& header, ReplyOutcome outcome,
                   const std::string& reason, const TransferWatch& watch) {
    const auto r = link.send(encode_reply({outcome, header.crc, reason}), kNextBlockTicks,
                             between(watch, TransferStage::LastAnswer));
    return r.end == TransferLink::End::Done;
}

}  // namespace tsrdesk::shell
