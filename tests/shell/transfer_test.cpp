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
using support::Picture;
using support::shows;
using support::whole_rows;
using testing::DeskMachine;
using testing::has;
using testing::shows_popup;
using testing::TwoDesks;
using testing::write_file;

std::string repeated(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        text.push_back(static_cast<char>('a' + i * 7 % 26));
    return text;
}

// A transfer's box over the Transfer menu, rows 6 to 16.
struct TransferBox {
    std::string title{};          // "Send" or "Receive"
    std::string what{};           // what goes over
    std::string more{};           // a second line of it
    int filled = 0, percent = 0;  // the bar's cells of 48 and what it says
    std::string state{}, hint{};
};

Picture picture(const TransferBox& box) {
    const auto line = [](const std::string& text) {
        return "║  " + text + std::string(60 - support::cells_in(text), ' ') + "║";
    };
    std::string top = "╔═ " + box.title + " ";
    for (std::size_t i = 0; i < 62 - 3 - box.title.size(); ++i)
        top += "═";
    std::string bar, bottom = "╚";
    for (int i = 0; i < 48; ++i)
        bar += i < box.filled ? "█" : "░";
    const std::string percent = std::to_string(box.percent) + "%";
    bar += std::string(6 - percent.size(), ' ') + percent;
    for (int i = 0; i < 62; ++i)
        bottom += "═";
    return {" │ Messages     │   │ Receive             │",
            " │ Sound" + top + "╗",
            " │ Curso" + line(""),
            " │ Ports" + line(box.what),
            " │ Flags" + line(box.more),
            " │ Langu" + line(bar),
            " │ Info " + line(""),
            " │ Trans" + line(box.state),
            " │ Quit " + line(box.hint),
            " └──────" + bottom + "╝",
            ""};
}

const std::string kSenderHint = "There: Transfer, then Receive.  Esc stops here.";
const std::string kReceiverHint = "There: Transfer, then what to send.  Esc stops here.";
const TransferBox kWaitingToReceive = {.title = "Receive",
                                       .what = "Nothing yet.",
                                       .state = "Waiting for the other desk to send.",
                                       .hint = kReceiverHint};

// The Transfer menu waiting for a choice, rows 2 to 8.
const Picture kTransferMenu = {" ┌──── Desk ────┐",
                               " │ Appointments │   ╔═════ Transfer ══════╗",
                               " │ View month   │   ║ Note to send        ║",
                               " │ Note         │   ║ Appointment to send ║",
                               " │ Messages     │   ║ Receive             ║",
                               " │ Sounds       │   ╚═════════════════════╝",
                               " │ Cursor       │"};

// Each step's screen is taken just before the next step's keys.
// The sender's box once the note has arrived and is kept, rows 10 to 14.
const Picture kNoteSent = {
    " │ Flags        │",
    " │ Lan╔══════════════════════════════ Sent ═════════════════════════════╗",
    " │ Inf║ The note arrived whole at the other desk and is kept there now. ║",
    " │ Tra╚═════════════════════════════════════════════════════════════════╝",
    " │ Quit         │"};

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

    EXPECT_TRUE(shows(desks.right.shot(part_way), whole_rows(6, 11),
                      picture({.title = "Receive",
                               .what = "A note: 4,096 bytes",
                               .filled = 18,
                               .percent = 37,
                               .state = "Receiving: 1,536 of 4,096 bytes.",
                               .hint = "Esc stops"})))
        << "the bar stands part-way";
    EXPECT_TRUE(shows(desks.left.shot(waiting), whole_rows(6, 11),
                      picture({.title = "Send",
                               .what = "The note: 4,096 characters",
                               .state = "Sending: 0 of 4,096 bytes.",
                               .hint = "Esc stops"})));
    // The box names where the note is kept, a path of the test's own.
    EXPECT_TRUE(has(desks.right.screen(received), "The note arrived whole: 4,096 characters."))
        << desks.right.screen(received);
    EXPECT_TRUE(shows(desks.left.shot(sent), whole_rows(10, 5), kNoteSent));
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
    const Picture port_line = {
        " │ Ports        │   At the printer port: no desk ready (none, or it is busy)."};
    EXPECT_TRUE(shows(desk.shot(menu), whole_rows(9), port_line));
    EXPECT_TRUE(shows(desk.shot(receiving), whole_rows(6, 11), picture(kWaitingToReceive)))
        << "nothing of the port's line beside the box";
    EXPECT_TRUE(shows(desk.shot(back), whole_rows(9), port_line));
}

struct ReplaceCase {
    const char* answer;
    const char* kept;
    int top;  // the sender's box, whole rows from `top`
    Picture sender_told;
};

TEST(DeskTransfer, ANoteThatComesAsksBeforeItReplacesThePresentOne) {
    for (const ReplaceCase& c : {
             ReplaceCase{"y", "from the left\n", 10, kNoteSent},
             ReplaceCase{"n",
                         "mine\n",
                         9,
                         {" │ Ports        │",
                          " │ Flags    ╔════════════════════════ Sent ═══════════════════════╗",
                          " │ Language ║ The note arrived whole, but the other desk's person ║",
                          " │ Info     ║ kept what they had.                                 ║",
                          " │ Transfer ╚═════════════════════════════════════════════════════╝",
                          " │ Quit         │"}},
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
        EXPECT_TRUE(shows(
            desks.right.shot(asked), whole_rows(6, 11),
            {" │ Messages     │   │ Receive             │",
             " │ Sound╔═ Receive ════════════════════════════════════════════════════╗",
             " │ Curso║                                                              ║",
             " │ Ports║  A note: 13 bytes                                            ║",
             " │ Flags║    ╔═══════════════════ A note came ═══════════════════╗     ║",
             " │ Langu║  ██║ Replace your note with the one that came (Y/N)?   ║     ║",
             " │ Info ║    ╚═══════════════════════════════════════════════════╝     ║",
             " │ Trans║  Arrived whole.                                              ║",
             " │ Quit ║                                                              ║",
             " └──────╚══════════════════════════════════════════════════════════════╝", ""}));
        EXPECT_EQ(desks.right.file(desks.right.options.note_file), c.kept);
        EXPECT_TRUE(shows(desks.left.shot(told),
                          whole_rows(c.top, static_cast<int>(c.sender_told.size())),
                          c.sender_told));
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
    EXPECT_TRUE(shows(desks.left.shot(chooser), whole_rows(1, 5),
                      {"", "  ╔═══════════════ Send which appointment? ════════════════╗",
                       "  ║ 1991-06-24  09:30  weekly          Team meeting à deux ║",
                       "  ╚════════════════════════════════════════════════════════╝", ""}));
    EXPECT_TRUE(shows(desks.right.shot(first), whole_rows(9, 6),
                      {" │ Ports        │",
                       " │ Flags   ╔═══════════════════════ Received ══════════════════════╗",
                       " │ Language║ The appointment arrived whole and is in the book now: ║",
                       " │ Info    ║ 1991-06-24 09:30 weekly Team meeting à deux           ║",
                       " │ Transfer╚═══════════════════════════════════════════════════════╝",
                       " │ Quit         │"}));
    EXPECT_TRUE(
        shows(desks.left.shot(sent), whole_rows(10, 5),
              {" │ Flags        │",
               " │ ╔═════════════════════════════════ Sent ═════════════════════════════════╗",
               " │ ║ The appointment arrived whole at the other desk and is kept there now. ║",
               " │ ╚════════════════════════════════════════════════════════════════════════╝",
               " │ Quit         │"}));
    EXPECT_EQ(desks.right.file(desks.right.options.book_file),
              "# tsrdesk appointments 1\n" + line + "\n");
    EXPECT_TRUE(shows(desks.right.shot(second), whole_rows(7, 6),
                      {" │ Sounds       │   └─────────────────────┘",
                       " │ Cursor   ╔══════════════════════════════════════════════════════╗",
                       " │ Ports    ║ The appointment that came was not added to the book: ║",
                       " │ Flags    ║ the book has this appointment already.               ║",
                       " │ Language ╚══════════════════════════════════════════════════════╝",
                       " │ Info         │"}));
    EXPECT_TRUE(
        shows(desks.left.shot(refused), whole_rows(7, 6),
              {" │ Sounds       │   └─────────────────────┘",
               " │ Cu╔════════════════════════════════════════════════════════════════════╗",
               " │ Po║ The appointment arrived whole, but the other desk did not keep it: ║",
               " │ Fl║ the book has this appointment already.                             ║",
               " │ La╚════════════════════════════════════════════════════════════════════╝",
               " │ Info         │"}));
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
    EXPECT_TRUE(shows(desk.shot(chooser), whole_rows(22, 2),
                      {"  ╚═════════════════════════════════════════════╝",
                       " Enter sends the one under the bar; the first 127 of 130 are listed."}));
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
    EXPECT_TRUE(shows(desk.shot(sending), whole_rows(6, 11),
                      picture({.title = "Send",
                               .what = "The appointment: 1991-06-24 09:30 except-fri-sat",
                               .more = "  " + text,
                               .state = "Waiting 29 s more for the other desk to receive.",
                               .hint = kSenderHint})));
}

TEST(DeskTransfer, WithNoDeskAtTheOtherEndTheSenderSaysSoAfter30Seconds) {
    DeskMachine desk;  // nothing in its printer port
    write_file(desk.options.note_file, "hello\n");
    const auto counting = desk.step("tn");  // 2 s; taken at 11.9 s
    const auto told = desk.step("", 10s);   // taken at 39.9 s
    desk.step("<Esc><Esc><F10>y", 28s);
    ASSERT_EQ(desk.run(), 0);
    EXPECT_TRUE(shows(desk.shot(counting), whole_rows(6, 11),
                      picture({.title = "Send",
                               .what = "The note: 5 characters",
                               .state = "Waiting 21 s more for the other desk to receive.",
                               .hint = kSenderHint})));
    EXPECT_TRUE(
        shows(desk.shot(told), whole_rows(9, 7),
              {" │ Ports        │",
               " │ Fl╔════════════════════════════════════════════════════════════════════╗",
               " │ La║ No desk answered in 30 seconds (result 06h: no connection).        ║",
               " │ In║ On the other desk choose Transfer, then Receive; then send again.  ║",
               " │ Tr║ Both desks must be started with tsrdesk --cable and the same path. ║",
               " │ Qu╚════════════════════════════════════════════════════════════════════╝",
               " └──────────────┘"}));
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
        EXPECT_TRUE(
            shows(desk.shot(told), whole_rows(7, 6),
                  {" │ Sounds       │   └─────────────────────┘",
                   " │ Cur╔══════════════════════════════════════════════════════════════════╗",
                   " │ Por║ No cable: this desk was started without --cable, so nothing can  ║",
                   " │ Fla║ come to it or go from it. Start both desks with tsrdesk --cable. ║",
                   " │ Lan╚══════════════════════════════════════════════════════════════════╝",
                   " │ Info         │"}));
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
    EXPECT_TRUE(shows_popup(desk.shot(ringing), "91/06/03 09:01 Desk 01", "Stand-up"));
    EXPECT_TRUE(
        shows(desk.shot(ringing), whole_rows(0),
              {" tsrdesk                                   Mon 03 Jun 91 09:01              INS"}));
    EXPECT_FALSE(has(desk.screen(after), "Stand-up")) << desk.screen(after);
    EXPECT_TRUE(shows(desk.shot(after), whole_rows(6, 11), picture(kWaitingToReceive)))
        << "still receiving";
}

TEST(DeskTransfer, EscStopsTheWaitingOnEitherSide) {
    const TransferBox sending = {.title = "Send",
                                 .what = "The note: 5 characters",
                                 .state = "Waiting 28 s more for the other desk to receive.",
                                 .hint = kSenderHint};
    for (const auto& [keys, waiting_box] :
         {std::pair{"tn", sending}, std::pair{"tr", kWaitingToReceive}}) {
        SCOPED_TRACE(keys);
        DeskMachine desk;
        write_file(desk.options.note_file, "hello\n");
        const auto waiting = desk.step(keys);
        // A block's call waits up to half a second: the box says at once that Esc was seen.
        const auto stopping = desk.step("<Esc>", 3s);
        const auto back = desk.step("", 200ms);  // taken 100 ms after the Esc
        desk.step("<Esc><F10>y");
        ASSERT_EQ(desk.run(), 0);
        EXPECT_TRUE(shows(desk.shot(waiting), whole_rows(6, 11), picture(waiting_box)));
        TransferBox stopping_box = waiting_box;
        stopping_box.state = "Stopping.";
        stopping_box.hint = "";
        EXPECT_TRUE(shows(desk.shot(stopping), whole_rows(6, 11), picture(stopping_box)));
        EXPECT_FALSE(has(desk.screen(back), "Esc stops")) << desk.screen(back);
        EXPECT_TRUE(shows(desk.shot(back), whole_rows(2, 7), kTransferMenu)) << "back at the menu";
    }
}

struct CableFault {
    const char* name;
    std::function<void(TwoDesks&)> fault;
    int receiver_top;  // the receiver's box, whole rows from here
    Picture receiver_told;
    Picture sender_told;  // rows 8 to 15
};

// The sender starts at 3 s; at 4.3 s the data of its second block is on the way.
TEST(DeskTransfer, ACableFaultMidBlockIsToldOnBothSidesAndNothingIsKept) {
    const std::string book = "# tsrdesk appointments 1\n1991-06-24 09:30 once Dentist\n";
    for (const CableFault& c : {
             CableFault{
                 "unplugged",
                 [](TwoDesks& d) { d.cable.unplug(); },
                 8,
                 {" │ Cursor       │",
                  " │╔═════════════════════════════════════════════════════════════════════════╗",
                  " │║ The other desk stopped in the middle of a block (result 02h: a time-out ║",
                  " │║ after the block began): it was closed, or the cable came out.           ║",
                  " │║ Nothing was stored: the note and the book are as they were.             ║",
                  " │║ Try again when both desks are ready.                                    ║",
                  " │╚═════════════════════════════════════════════════════════════════════════╝",
                  " └──────────────┘"},
                 {" │ Cursor       │",
                  " │╔═════════════════════════════════════════════════════════════════════════╗",
                  " │║ The other desk stopped in the middle of a block (result 02h: a time-out ║",
                  " │║ after the block began): it was closed, or the cable came out.           ║",
                  " │║ Nothing of it is stored there, and nothing changed here.                ║",
                  " │║ Try again when both desks are ready.                                    ║",
                  " │╚═════════════════════════════════════════════════════════════════════════╝",
                  " └──────────────┘"}},
             CableFault{
                 "a bit inverted",
                 [](TwoDesks& d) {
                     d.cable.invert_data_bit(d.left.machine.parallel_ports()[0], 1);
                 },
                 9,
                 {" │ Ports        │",
                  " │ Fla╔═════════════════════════════════════════════════════════════════╗",
                  " │ Lan║ A block arrived damaged (result 03h: the block's check failed). ║",
                  " │ Inf║ Nothing was stored: the note and the book are as they were.     ║",
                  " │ Tra║ Ask for it again; if it fails again, look at the cable.         ║",
                  " │ Qui╚═════════════════════════════════════════════════════════════════╝",
                  " └──────────────┘"},
                 {" │ Cursor       │",
                  " │ P╔═════════════════════════════════════════════════════════════════════╗",
                  " │ F║ The other desk did not confirm a block (result 03h: no confirmation ║",
                  " │ L║ came): it arrived damaged there, or the desk went away first.       ║",
                  " │ I║ Nothing of it is stored there, and nothing changed here.            ║",
                  " │ T║ Send again; if it fails again, look at the cable.                   ║",
                  " │ Q╚═════════════════════════════════════════════════════════════════════╝",
                  " └──────────────┘"}},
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
        EXPECT_TRUE(shows(desks.right.shot(received),
                          whole_rows(c.receiver_top, static_cast<int>(c.receiver_told.size())),
                          c.receiver_told));
        EXPECT_TRUE(shows(desks.left.shot(sent), whole_rows(8, 8), c.sender_told));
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
    Picture desk_told;  // rows 7 to 16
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
        {"a text too long for the book",
         appointment("1991-06-24 09:30 once " + repeated(201)),
         {" │ Sounds       │   └─────────────────────┘",
          " │ Cursor ╔═════════════════════════════════════════════════════════╗",
          " │ Ports  ║ The appointment that came was not added to the book:    ║",
          " │ Flags  ║ the text has 201 characters; the book holds 200 at most ║",
          " │ Languag╚═════════════════════════════════════════════════════════╝",
          " │ Info         │", " │ Transfer     │", " │ Quit         │", " └──────────────┘", ""},
         ReplyOutcome::Refused},
        {"a date out of the book's years",
         appointment("2100-01-01 09:30 once Party"),
         {" │ Sounds       │   └─────────────────────┘",
          " │ Curso╔══════════════════════════════════════════════════════════════╗",
          " │ Ports║ The appointment that came was not added to the book:         ║",
          " │ Flags║ bad date \"2100-01-01\": the book holds the years 1980 to 2099 ║",
          " │ Langu╚══════════════════════════════════════════════════════════════╝",
          " │ Info         │", " │ Transfer     │", " │ Quit         │", " └──────────────┘", ""},
         ReplyOutcome::Refused},
        {"not a desk's block",
         [](RawPeer& p) -> std::optional<ParcelReply> {
             if (p.send(bytes_of("HELLO, WORLD")) != 0x00) return std::nullopt;
             const auto reply = p.receive();
             if (!reply) return std::nullopt;
             auto decoded = decode_reply(*reply);
             return decoded ? std::optional<ParcelReply>(*decoded) : std::nullopt;
         },
         {" │ Sounds       │   └─────────────────────┘", " │ Cursor       │",
          " │ Po╔═══════════════════════════════════════════════════════════════════╗",
          " │ Fl║ What came is not what a desk sends:                               ║",
          " │ La║ what came is not a desk's transfer (its block does not begin with ║",
          " │ In║ \"DESK\")                                                           ║",
          " │ Tr║ Nothing was stored: the note and the book are as they were.       ║",
          " │ Qu╚═══════════════════════════════════════════════════════════════════╝",
          " └──────────────┘", ""},
         std::nullopt},
        {"a block too long",
         [](RawPeer& p) -> std::optional<ParcelReply> {
             EXPECT_EQ(p.send(std::vector<std::uint8_t>(600, 'x')), 0x02);
             return std::nullopt;
         },
         {" │ Sounds       │   └─────────────────────┘", " │ Cursor       │",
          " │ Po╔═══════════════════════════════════════════════════════════════════╗",
          " │ Fl║ A block of 600 bytes came, more than the 515 a desk's block holds ║",
          " │ La║ (result 01h: the block is larger than the buffer).                ║",
          " │ In║ What sends at the other end is not a desk of this kind.           ║",
          " │ Tr║ Nothing was stored: the note and the book are as they were.       ║",
          " │ Qu╚═══════════════════════════════════════════════════════════════════╝",
          " └──────────────┘", ""},
         std::nullopt},
        {"blocks out of order",
         [&](RawPeer& p) { return p.send_parcel(header_for(ParcelKind::Note, note), note, {1}); },
         {" │ Sounds       │   └─────────────────────┘",
          " │ Curso╔═════════════════════════════════════════════════════════════╗",
          " │ Ports║ What came is not what a desk sends:                         ║",
          " │ Flags║ block 2 came where block 1 belonged                         ║",
          " │ Langu║ Nothing was stored: the note and the book are as they were. ║",
          " │ Info ╚═════════════════════════════════════════════════════════════╝",
          " │ Transfer     │", " │ Quit         │", " └──────────────┘", ""},
         std::nullopt},
        {"a parcel whose check over the whole fails",
         [&](RawPeer& p) {
             ParcelHeader header = header_for(ParcelKind::Note, note);
             header.crc ^= 1;
             return p.send_parcel(header, note, {0, 1});
         },
         {" │ Sounds       │   └─────────────────────┘",
          " │ Curso╔══════════════════════════════════════════════════════════════╗",
          " │ Ports║ What came is damaged: the check over the whole did not hold. ║",
          " │ Flags║ Nothing was stored: the note and the book are as they were.  ║",
          " │ Langu║ Ask for it again; if it fails again, look at the cable.      ║",
          " │ Info ╚══════════════════════════════════════════════════════════════╝",
          " │ Transfer     │", " │ Quit         │", " └──────────────┘", ""},
         ReplyOutcome::Damaged},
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
        EXPECT_TRUE(shows(desk.shot(told), whole_rows(7, 10), c.desk_told));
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
