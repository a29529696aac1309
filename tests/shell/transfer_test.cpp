// The Transfer screen between two desks on one timeline: a note and an appointment going over,
// the questions and checks on arrival, and each way a transfer can fail, with nothing kept
// that did not arrive whole.
#include <gtest/gtest.h>

#include "cable/transfer_desk.h"
#include "desk/shell/transfer/transfer_format.h"
#include "two_desks.h"

namespace tsrdesk::shell {
namespace {

using namespace std::chrono_literals;
using testing::DeskMachine;
using testing::has;
using testing::TwoDesks;
using testing::write_file;

std::string repeated(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        text.push_back(static_cast<char>('a' + i * 7 % 26));
    return text;
}

// Each step's screen is taken just before the next step's keys.
TEST(DeskTransfer, A4KiBNoteGoesOverWithABarThatMoves) {
    TwoDesks desks;
    const std::string note = repeated(4096);
    write_file(desks.left.options.note_file, note + "\n");
    const auto part_way = desks.right.step("tr");        // 2 s; taken at 5.4 s
    const auto received = desks.right.step("", 3500ms);  // taken at 10.4 s
    desks.right.step("<Esc><Esc><F10>y", 5s);
    const auto waiting = desks.left.step("tn", 3s);  // 3 s; taken at 3.9 s
    const auto sent = desks.left.step("", 1s);       // taken at 11.9 s
    desks.left.step("<Esc><Esc><F10>y", 8s);
    EXPECT_EQ(desks.run(), std::make_pair(0, 0));

    const std::string mid = desks.right.screen(part_way);
    EXPECT_TRUE(has(mid, "A note: 4,096 bytes")) << mid;
    EXPECT_TRUE(has(mid, "Receiving: ")) << mid;
    EXPECT_TRUE(has(mid, "█") && has(mid, "░")) << "the bar stands part-way:\n" << mid;
    EXPECT_TRUE(has(desks.left.screen(waiting), "The note: 4,096 characters"));
    EXPECT_TRUE(has(desks.right.screen(received), "The note arrived whole: 4,096 characters."))
        << desks.right.screen(received);
    EXPECT_TRUE(has(desks.left.screen(sent), "arrived whole at the other desk and is kept there"))
        << desks.left.screen(sent);
    EXPECT_EQ(desks.right.file(desks.right.options.note_file), note + "\n");
    EXPECT_EQ(desks.left.file(desks.left.options.note_file), note + "\n");
}

// The port's line is taken away while a transfer's box stands over it: its end beside the box
// read as part of it.
TEST(DeskTransfer, TheBoxStandsAloneOverThePortLine) {
    DeskMachine desk;
    const auto menu = desk.step("t");
    const auto receiving = desk.step("r");
    const auto back = desk.step("<Esc>");
    desk.step("<Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(has(desk.row(menu, 9), "no desk ready (none, or it is busy)."))
        << desk.row(menu, 9);
    EXPECT_TRUE(has(desk.screen(receiving), "Waiting for the other desk to send."));
    EXPECT_FALSE(has(desk.row(receiving, 9), "usy)")) << desk.row(receiving, 9);
    EXPECT_TRUE(has(desk.row(back, 9), "no desk ready (none, or it is busy)."))
        << desk.row(back, 9);
}

struct ReplaceCase {
    const char* answer;
    const char* kept;
    const char* sender_told;
};

TEST(DeskTransfer, ANoteThatComesAsksBeforeItReplacesThePresentOne) {
    for (const ReplaceCase c : {
             ReplaceCase{"y", "from the left\n", "is kept there now."},
             ReplaceCase{"n", "mine\n", "kept what they had."},
         }) {
        SCOPED_TRACE(c.answer);
        TwoDesks desks;
        write_file(desks.left.options.note_file, "from the left\n");
        write_file(desks.right.options.note_file, "mine\n");
        const auto asked = desks.right.step("tr");
        desks.right.step(c.answer, 4s);
        desks.right.step("<Esc><Esc><F10>y");
        const auto told = desks.left.step("tn", 3s);
        desks.left.step("<Esc><Esc><F10>y", 6s);
        EXPECT_EQ(desks.run(), std::make_pair(0, 0));
        EXPECT_TRUE(has(desks.right.screen(asked), "Replace your note with the one that came"))
            << desks.right.screen(asked);
        EXPECT_EQ(desks.right.file(desks.right.options.note_file), c.kept);
        EXPECT_TRUE(has(desks.left.screen(told), c.sender_told)) << desks.left.screen(told);
    }
}

TEST(DeskTransfer, AnAppointmentGoesIntoTheBookOnceAndASecondTimeIsRefused) {
    TwoDesks desks;
    const std::string line = "1991-06-24 09:30 weekly Team meeting \u00e0 deux";
    write_file(desks.left.options.book_file, "# tsrdesk appointments 1\n" + line + "\n");
    const auto first = desks.right.step("tr");
    const auto second = desks.right.step("<Esc>r", 5s);
    desks.right.step("<Esc><Esc><F10>y", 5s);
    const auto chooser = desks.left.step("ta", 3s);
    const auto sent = desks.left.step("<Enter>", 1s);
    desks.left.step("<Esc>a", 4s);
    const auto refused = desks.left.step("<Enter>", 1s);
    desks.left.step("<Esc><Esc><F10>y", 3s);
    EXPECT_EQ(desks.run(), std::make_pair(0, 0));
    EXPECT_TRUE(has(desks.left.screen(chooser), "Send which appointment?"));
    EXPECT_TRUE(has(desks.left.screen(chooser), "1991-06-24  09:30  weekly          Team meeting"))
        << desks.left.screen(chooser);
    EXPECT_TRUE(has(desks.right.screen(first), "The appointment arrived whole and is in the book"))
        << desks.right.screen(first);
    EXPECT_TRUE(has(desks.left.screen(sent), "The appointment arrived whole at the other desk"))
        << desks.left.screen(sent);
    EXPECT_EQ(desks.right.file(desks.right.options.book_file),
              "# tsrdesk appointments 1\n" + line + "\n");
    EXPECT_TRUE(has(desks.right.screen(second), "the book has this appointment already."))
        << desks.right.screen(second);
    EXPECT_TRUE(has(desks.left.screen(refused), "the book has this appointment already."))
        << desks.left.screen(refused);
}

TEST(DeskTransfer, TheChooserListsWhatUiservsMenuTakesOfALargeBook) {
    DeskMachine desk;
    std::string book = "# tsrdesk appointments 1\n";
    for (int i = 0; i < 130; ++i)
        book += "1991-07-" + std::string(i / 10 < 3 ? "1" : "2") + std::to_string(i / 10 % 10) +
                " 09:" + (i % 60 < 10 ? "0" : "") + std::to_string(i % 60) + " once Item " +
                std::to_string(i) + "\n";
    write_file(desk.options.book_file, book);
    const auto chooser = desk.step("ta");
    desk.step("<Esc><Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(has(desk.screen(chooser), "the first 127 of 130 are listed."))
        << desk.screen(chooser);
}

// The widest appointment (the longest rule, a text of 36 characters) is wider than the box.
TEST(DeskTransfer, TheSendBoxShowsTheWholeOfTheWidestAppointment) {
    DeskMachine desk;
    const std::string text = "Quarterly review with the whole team";
    write_file(desk.options.book_file,
               "# tsrdesk appointments 1\n1991-06-24 09:30 except-fri-sat " + text + "\n");
    const auto sending = desk.step("ta<Enter>");
    desk.step("<Esc><Esc><F10>y");
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(has(desk.row(sending, 9), "The appointment: 1991-06-24 09:30 except-fri-sat"))
        << desk.screen(sending);
    EXPECT_TRUE(has(desk.row(sending, 10), "  " + text + " ")) << desk.screen(sending);
}

TEST(DeskTransfer, WithNoDeskAtTheOtherEndTheSenderSaysSoAfter30Seconds) {
    DeskMachine desk;  // nothing in its printer port
    write_file(desk.options.note_file, "hello\n");
    const auto counting = desk.step("tn");  // 2 s; taken at 11.9 s
    const auto told = desk.step("", 10s);   // taken at 39.9 s
    desk.step("<Esc><Esc><F10>y", 28s);
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(has(desk.screen(counting), "Waiting 21 s more for the other desk to receive."))
        << desk.screen(counting);
    EXPECT_TRUE(has(desk.screen(told), "No desk answered in 30 seconds")) << desk.screen(told);
    EXPECT_TRUE(has(desk.screen(told), "(result 06h: no connection)")) << desk.screen(told);
}

TEST(DeskTransfer, WithNoCableBothWaysSayItAtOnce) {
    for (const char* keys : {"tn", "tr"}) {
        SCOPED_TRACE(keys);
        DeskMachine desk;
        desk.options.cable_plugged = false;
        write_file(desk.options.note_file, "hello\n");
        const auto told = desk.step(keys);
        desk.step("<Esc><Esc><F10>y");
        ASSERT_EQ(desk.run(), 0);
        EXPECT_TRUE(has(desk.screen(told), "No cable: this desk was started without --cable"))
            << desk.screen(told);
        EXPECT_FALSE(has(desk.screen(told), "Waiting")) << desk.screen(told);
    }
}

TEST(DeskTransfer, TheClockAndTheAlarmsGoOnWhileTheDeskWaitsToReceive) {
    DeskMachine desk;  // its clock starts at 09:00:00
    write_file(desk.options.book_file,
               "# tsrdesk appointments 1\n1991-06-03 09:01 once Stand-up\n");
    const auto ringing = desk.step("tr");   // 2 s; taken at 62.9 s
    desk.step("<Esc>", 61s);                // stops the sound
    const auto after = desk.step("<Esc>");  // closes the popup; taken at 66.9 s
    desk.step("<Esc><Esc><F10>y", 3s);
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(has(desk.screen(ringing), "Stand-up")) << desk.screen(ringing);
    EXPECT_EQ(desk.cells(ringing, 0, 42, 20), " Mon 03 Jun 91 09:01");
    EXPECT_FALSE(has(desk.screen(after), "Stand-up")) << desk.screen(after);
    EXPECT_TRUE(has(desk.screen(after), "Waiting for the other desk to send."))
        << "still receiving:\n"
        << desk.screen(after);
}

TEST(DeskTransfer, EscStopsTheWaitingOnEitherSide) {
    for (const char* keys : {"tn", "tr"}) {
        SCOPED_TRACE(keys);
        DeskMachine desk;
        write_file(desk.options.note_file, "hello\n");
        const auto waiting = desk.step(keys);
        // A block's call waits up to half a second: the box says at once that Esc was seen.
        const auto stopping = desk.step("<Esc>", 3s);
        const auto back = desk.step("", 200ms);  // taken 100 ms after the Esc
        desk.step("<Esc><F10>y");
        ASSERT_EQ(desk.run(), 0);
        EXPECT_TRUE(has(desk.screen(waiting), "Esc stops"));
        EXPECT_TRUE(has(desk.screen(stopping), "Stopping.")) << desk.screen(stopping);
        EXPECT_FALSE(has(desk.screen(back), "Esc stops")) << desk.screen(back);
        EXPECT_TRUE(has(desk.screen(back), "║ Receive             ║")) << "back at the menu";
    }
}

struct CableFault {
    const char* name;
    std::function<void(TwoDesks&)> fault;
    const char* receiver_told;
    const char* sender_told;
};

// The sender starts at 3 s; at 4.3 s the data of its second block is on the way.
TEST(DeskTransfer, ACableFaultMidBlockIsToldOnBothSidesAndNothingIsKept) {
    const std::string book = "# tsrdesk appointments 1\n1991-06-24 09:30 once Dentist\n";
    for (const CableFault& c : {
             CableFault{"unplugged", [](TwoDesks& d) { d.cable.unplug(); },
                        "stopped in the middle of a block (result 02h: a time-out",
                        "stopped in the middle of a block (result 02h: a time-out"},
             CableFault{"a bit inverted",
                        [](TwoDesks& d) {
                            d.cable.invert_data_bit(d.left.machine.parallel_ports()[0], 1);
                        },
                        "A block arrived damaged (result 03h: the block's check failed).",
                        "did not confirm a block (result 03h: no confirmation"},
         }) {
        SCOPED_TRACE(c.name);
        TwoDesks desks;
        write_file(desks.left.options.note_file, repeated(4096) + "\n");
        write_file(desks.right.options.note_file, "mine\n");
        write_file(desks.right.options.book_file, book);
        const auto received = desks.right.step("tr");
        desks.right.step("<Esc><Esc><F10>y", 10s);
        const auto sent = desks.left.step("tn", 3s);
        desks.left.step("<Esc><Esc><F10>y", 9s);
        desks.left.machine.schedule(platform::to_pit_clocks(4300ms), [&] { c.fault(desks); });
        EXPECT_EQ(desks.run(), std::make_pair(0, 0));
        EXPECT_TRUE(has(desks.right.screen(received), c.receiver_told))
            << desks.right.screen(received);
        EXPECT_TRUE(has(desks.right.screen(received), "Nothing was stored"));
        EXPECT_TRUE(has(desks.left.screen(sent), c.sender_told)) << desks.left.screen(sent);
        EXPECT_EQ(desks.right.file(desks.right.options.note_file), "mine\n");
        EXPECT_EQ(desks.right.file(desks.right.options.book_file), book);
    }
}

// Another program at the other end of the cable, sending blocks of its own making.
class RawPeer {
  public:
    static constexpr std::uint16_t kReplies = 0x8000;  // received blocks go here

    // Sends `block`, again while nobody answers; sysserv's result.
    std::uint8_t send(const std::vector<std::uint8_t>& block) {
        end_.put(block);
        for (int i = 0; i < 20; ++i) {
            const auto r = end_.call(0x00, static_cast<std::uint16_t>(block.size()));
            if (r.dl() != 0x06) return r.dl();
        }
        return 0x06;
    }
    // The next block that comes, if one does.
    std::optional<std::vector<std::uint8_t>> receive() {
        for (int i = 0; i < 40; ++i) {
            const auto r = end_.call(0x01, 0x1000, kReplies);
            if (r.dl() == 0x00) return end_.got(r.cx, kReplies);
            if (r.dl() != 0x06) return std::nullopt;
        }
        return std::nullopt;
    }
    // Header, the desk's answer, the data blocks, the desk's last answer.
    std::optional<ParcelReply> send_parcel(const ParcelHeader& header,
                                           const std::vector<std::uint8_t>& parcel,
                                           const std::vector<std::uint16_t>& order) {
        if (send(encode_header(header)) != 0x00) return std::nullopt;
        const auto go = receive();
        if (!go) return std::nullopt;
        for (const std::uint16_t i : order)
            if (send(encode_chunk(parcel, i)) != 0x00) return std::nullopt;
        const auto last = receive();
        if (!last) return std::nullopt;
        auto reply = decode_reply(*last);
        return reply ? std::optional<ParcelReply>(*reply) : std::nullopt;
    }
    [[nodiscard]] platform::Machine& machine() { return end_.machine; }

  private:
    cable::testing::TransferDesk end_;
};

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

struct RawCase {
    const char* name;
    // What the peer does; what it heard back, if anything.
    std::function<std::optional<ParcelReply>(RawPeer&)> peer;
    const char* desk_told;
    std::optional<ReplyOutcome> peer_hears;
};

TEST(DeskTransfer, WhatComesIsCheckedBeforeAnythingIsKept) {
    const auto appointment = [](std::string line) {
        return [line](RawPeer& p) {
            const auto parcel = bytes_of(line);
            return p.send_parcel(header_for(ParcelKind::Appointment, parcel), parcel, {0});
        };
    };
    const auto note = bytes_of(repeated(600));
    const RawCase cases[] = {
        {"a text too long for the popup", appointment("1991-06-24 09:30 once " + repeated(37)),
         "the text has 37 characters; the popup shows 36 at most", ReplyOutcome::Refused},
        {"a date out of the book's years", appointment("2100-01-01 09:30 once Party"),
         "bad date \"2100-01-01\"", ReplyOutcome::Refused},
        {"not a desk's block",
         [](RawPeer& p) -> std::optional<ParcelReply> {
             if (p.send(bytes_of("HELLO, WORLD")) != 0x00) return std::nullopt;
             const auto reply = p.receive();
             if (!reply) return std::nullopt;
             auto decoded = decode_reply(*reply);
             return decoded ? std::optional<ParcelReply>(*decoded) : std::nullopt;
         },
         "its block does not begin with", std::nullopt},
        {"a block too long",
         [](RawPeer& p) -> std::optional<ParcelReply> {
             EXPECT_EQ(p.send(std::vector<std::uint8_t>(600, 'x')), 0x02);
             return std::nullopt;
         },
         "A block of 600 bytes came, more than the 515 a desk's block holds", std::nullopt},
        {"blocks out of order",
         [&](RawPeer& p) { return p.send_parcel(header_for(ParcelKind::Note, note), note, {1}); },
         "block 2 came where block 1 belonged", std::nullopt},
        {"a parcel whose check over the whole fails",
         [&](RawPeer& p) {
             ParcelHeader header = header_for(ParcelKind::Note, note);
             header.crc ^= 1;
             return p.send_parcel(header, note, {0, 1});
         },
         "What came is damaged: the check over the whole did not hold.", ReplyOutcome::Damaged},
    };
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeskMachine desk;
        RawPeer peer;
        const platform::ParallelCable cable(peer.machine().parallel_ports()[0],
                                            desk.machine.parallel_ports()[0]);
        write_file(desk.options.note_file, "mine\n");
        const auto told = desk.step("tr");
        desk.step("<Esc><Esc><F10>y", 20s);
        std::optional<ParcelReply> heard;
        platform::run_together(
            peer.machine(),
            [&] {
                peer.machine().idle(3s);
                heard = c.peer(peer);
            },
            desk.machine, [&] { EXPECT_EQ(desk.run(), 0); });
        EXPECT_TRUE(has(desk.screen(told), c.desk_told)) << desk.screen(told);
        EXPECT_EQ(desk.file(desk.options.note_file), "mine\n");
        EXPECT_FALSE(std::filesystem::exists(desk.options.book_file));
        if (c.peer_hears) {
            ASSERT_TRUE(heard);
            EXPECT_EQ(heard->outcome, *c.peer_hears);
        }
    }
}

}  // namespace
}  // namespace tsrdesk::shell
