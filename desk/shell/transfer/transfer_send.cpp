// Sending a parcel to the other desk, with its box and progress bar.
#include <array>

#include "desk/shell/calls/data_stack.h"
#include "desk/shell/desk.h"
#include "desk/shell/dialogs/dialogs.h"
#include "desk/shell/dialogs/key_hook.h"
#include "desk/shell/screen/places.h"
#include "desk/shell/transfer/transfer_box.h"
#include "desk/shell/transfer/transfer_format.h"
#include "desk/shell/transfer/transfer_link.h"
#include "desk/shell/transfer/transfer_messages.h"
#include "desk/shell/transfer/transfer_progress.h"
#include "desk/shell/transfer/transfer_session.h"

namespace tsrdesk::shell {

namespace {

constexpr std::array<std::string_view, 4> kHelp{
    "The desk sends what you chose to the desk at the other end",
    "of the printer cable, once that desk chooses Receive. It",
    "waits 30 seconds for it; Esc stops the waiting. The other",
    "desk keeps nothing that did not arrive whole.",
};
constexpr Place kPlace{"Esc Stop  F1 Help  F10 Quit", "Sending", kHelp};
constexpr std::string_view kChooseReceive = "There: Transfer, then Receive.  Esc stops here.";

// The transfer in its box; what the person is to be told of it.
std::optional<TransferMessage> send_in_box(Desk& desk, ParcelKind kind, const std::string& parcel,
                                           std::string_view subject, std::string_view what) {
    const InPlace here(desk.places(), kPlace);
    desk.places().show_hint("Sending " + std::string(what) +
                            " to the desk at the other end of the cable.");
    const auto mark = desk.data().mark();
    TransferBox box(desk, "Send");
    box.set_subject(subject);
    box.set_progress(0, parcel.size());
    box.set_state("Waiting for the other desk to receive.", kChooseReceive);
    std::optional<SendResult> sent;
    {
        TransferLink link(desk.caller(), desk.data());
        TransferWatch watch;
        watch.waiting = [&](TransferStage stage, std::uint32_t waited) {
            switch (stage) {
                case TransferStage::Start:
                    box.set_state("Waiting " +
                                      std::to_string(seconds_left(kFirstAnswerTicks, waited)) +
                                      " s more for the other desk to receive.",
                                  kChooseReceive);
                    break;
                case TransferStage::LastAnswer:
                    box.set_state("Sent whole. Waiting for the other desk to keep it.",
                                  "Esc stops waiting");
                    break;
                default:
                    box.set_state("The other desk does not answer: waiting (" +
                                  std::to_string(seconds_left(kNextBlockTicks, waited)) + " s).");
                    break;
            }
            return !desk.keys().take_escape();
        };
        watch.moved = [&](const ParcelHeader& header, std::size_t done) {
            box.set_progress(done, header.length);
            if (done < header.length)
                box.set_state("Sending: " + with_thousands(done) + " of " +
                              with_thousands(header.length) + " bytes.");
            else
                box.set_state("Sent whole. Waiting for the other desk to keep it.",
                              "Esc stops waiting");
            return !desk.keys().take_escape();
        };
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(parcel.data());
        sent = send_parcel(link, kind, {bytes, parcel.size()}, watch);
    }
    box.close();
    desk.places().show_hint("");
    return sent_message(*sent, what);
}

}  // namespace

void send_with_progress(Desk& desk, ParcelKind kind, const std::string& parcel,
                        std::string_view subject, std::string_view what) {
    if (const auto message = send_in_box(desk, kind, parcel, subject, what))
        tell(desk.dialogs(), *message);
}

}  // namespace tsrdesk::shell
