// The key decoder against the byte sequences real terminals send.
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tsrdesk::terminal {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Feeds byte sequences to KeyDecoder and compares what it yields, turned into text by
// describe_all. Tables of sequences, grouped by terminal, run through one parameterised test; the
// tests after them split input into pieces and play with time. The clock is an argument, so no
// test really waits: feed takes bytes at a given moment, deadline tells when held bytes fall due,
// and expire releases them once that moment has come. The last two tests send noise and then check
// that a plain Down key is still understood.
std::string describe_all(const std::vector<TerminalInput>& inputs) {
    std::string out;
    for (const auto& input : inputs) {
        if (!out.empty()) out += ", ";
        out += describe(input);
    }
    return out;
}

// Bytes with control characters spelt out, for failure messages.
std::string visible(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        // char may be signed, in which case C3h would be negative, count as below 20h and print
        // with leading FFs.
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x1B) {
            out += "ESC ";
        } else if (b < 0x20 || b >= 0x7F) {
            // The longest text is four characters, such as <C3>, plus the terminating null.
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", b);
            out += hex;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

struct Case {
    const char* terminal;
    // A std::string because one row contains a 00h byte, which also needs the s suffix to get past
    // the null. Rows write ESC and C as two adjacent literals, since C is a hex digit and would
    // otherwise be read as part of the \x1b escape.
    std::string bytes;
    // Keys appear as the BIOS returns them in AX, scan code first and then character: 1E61 is scan
    // code 1Eh with 'a', and 4800 is Up, which has no character. Shift and lock keys appear as
    // taps, keys meant for the host program as host, and an empty string means the bytes must
    // yield nothing.
    std::string expected;
};

// googletest finds this by the type of its argument, so it must share a namespace with Case.
// Failures then show the sequence in readable form.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.terminal << ": " << visible(c.bytes);
}

class DecodesTerminalBytes : public ::testing::TestWithParam<Case> {};

// Decodes one table row with a decoder of its own, so nothing carries over between rows. In many
// sequences a number gives the modifiers as 1 plus a sum of bits: 5 is 1 + 4, Ctrl. In the kitty
// rows 69 is 1 + 4 + 64, where 64 is the Caps Lock state, and must give the same key 1E01 as 5
// does.
TEST_P(DecodesTerminalBytes, ToPcKeys) {
    const Case& c = GetParam();
    KeyDecoder decoder;
    std::vector<TerminalInput> out = decoder.feed(c.bytes, WallTime{0});
    // Whatever waits for more (a lone ESC) is taken as it stands once the timeout has passed.
    const auto late = decoder.expire(WallTime{10s});
    // Late keys go at the end because the bytes behind them were still waiting when feed had
    // returned all the others.
    out.insert(out.end(), late.begin(), late.end());
    EXPECT_EQ(describe_all(out), c.expected) << c.terminal << ": " << visible(c.bytes);
    // Checked apart from the keys: a row could give the right text and still hold bytes that would
    // spoil the next key. Ten seconds is well beyond both the 50 ms wait for a sequence and the
    // one-second wait for a paste.
    EXPECT_FALSE(decoder.deadline()) << "bytes left waiting";
}

// clang-format off
// xterm in its default configuration, with modifyOtherKeys at level 1.
INSTANTIATE_TEST_SUITE_P(Xterm, DecodesTerminalBytes, ::testing::Values(
    Case{"xterm", "a", "key 1E61"},
    Case{"xterm", "Z", "key 2C5A"},
    Case{"xterm", " ", "key 3920"},
    Case{"xterm", "\x1b[A\x1b[B\x1b[C\x1b[D", "key 4800, key 5000, key 4D00, key 4B00"},
    Case{"xterm", "\x1bOA\x1bOD", "key 4800, key 4B00"},
    Case{"xterm", "\x1b[H\x1b[F", "key 4700, key 4F00"},
    Case{"xterm", "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F", "key 7300, key 7400, key 7700, key 7500"},
    Case{"xterm", "\x1b[5;5~\x1b[6;5~", "key 8400, key 7600"},
    Case{"xterm", "\x1b[5~\x1b[6~\x1b[3~", "key 4900, key 5100, key 5300"},
    Case{"xterm", "\x1b[2~", "tap Insert"},
    Case{"xterm", "\x1b[2;5~\x1b[2;3~", "key 9200, key A200"},
    Case{"xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", "key 3B00, key 3C00, key 3D00, key 3E00"},
    Case{"xterm", "\x1b[15~\x1b[17~\x1b[21~\x1b[23~", "key 3F00, key 4000, key 4400, key 8500"},
    Case{"xterm", "\x1b[24~", "host Screenshot"},
    Case{"xterm", "\x1b[24;2~", "key 8800"},
    Case{"xterm", "\x1b[1;2P\x1b[1;5Q\x1b[1;3R", "key 5400, key 5F00, key 6A00"},
    Case{"xterm", "\x1b[15;2~\x1b[21;5~\x1b[21;3~", "key 5800, key 6700, key 7100"},
    Case{"xterm", "\x7f", "key 0E08"},
    Case{"xterm", "\x08", "key 0E7F"},
    Case{"xterm", "\x1b\x7f", "key 0E00"},
    Case{"xterm", "\t\x1b[Z", "key 0F09, key 0F00"},
    Case{"xterm", "\r\n", "key 1C0D, key 1C0A"},
    Case{"xterm", "\x1b", "key 011B"},
    Case{"xterm", "\x1b\x1b", "key 011B, key 011B"},
    Case{"xterm", "\x01\x03\x11", "key 1E01, key 2E03, key 1011"},
    Case{"xterm", "\x00\x1c\x1d\x1e\x1f"s, "key 0300, key 2B1C, key 1B1D, key 071E, key 0C1F"},
    Case{"xterm", "\x1a", "host Suspend"},
    Case{"xterm", "\x1b\x1a\x1b\x08\x1b\t\x1b\n\x1b\r", "key 2C1A, key 2308, key 1709, key 240A, key 320D"},
    Case{"xterm", "\x1bx" "\x1b" "1" "\x1b-", "key 2D00, key 7800, key 8200"},
    Case{"xterm", "\x1bN" "\x1b" "C" "\x1bS", "tap NumLock, tap CapsLock, tap ScrollLock"},
    Case{"xterm", "\x1bn" "\x1b" "c" "\x1bs", "key 3100, key 2E00, key 1F00"},
    Case{"xterm", "\x1b[", "key 1A00"},
    Case{"xterm", "\x1b[27;5;13~\x1b[27;5;9~", "key 1C0A, key 9400"},
    Case{"xterm", "\x1b[27;5;105~\x1b[27;5;104~", "key 1709, key 2308"},
    Case{"xterm", "\x1b[1;3A\x1b[3;5~", "key 9800, key 9300"},
    Case{"xterm", "\xc3\xa9\xc2\xa3", "key 0082, key 009C"},
    Case{"xterm", "\xc3\xa3\xc5\x81", "key 1E61, key 264C"},
    Case{"xterm", "\xe2\x82\xac\xf0\x9f\x98\x80", ""},
    Case{"xterm", "\xff\xc3(", "key 0A28"},
    Case{"xterm", "\x1b[?1;2c\x1b[>41;380;0c\x1b[I\x1b[O", ""},
    Case{"xterm", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;25;26;27~x", "key 2D78"}));

// GNOME Terminal and the other VTE terminals.
INSTANTIATE_TEST_SUITE_P(Vte, DecodesTerminalBytes, ::testing::Values(
    Case{"VTE", "\x1b[H\x1b[F\x1b[1;5H", "key 4700, key 4F00, key 7700"},
    Case{"VTE", "\x1bOP\x1b[1;2P\x1b[15;5~", "key 3B00, key 5400, key 6200"},
    Case{"VTE", "\x08\x7f\x1b\x7f", "key 0E7F, key 0E08, key 0E00"},
    Case{"VTE", "\x1b[1;5A\x1b[1;5B", "key 8D00, key 9100"},
    Case{"VTE", "\x1b[200~one\ntwo\r\nthree\x1b[201~", "paste \"one\\rtwo\\rthree\""},
    Case{"VTE", "\x1b[200~a\xe2\x82\xac\xe2\x80\x9cq\xe2\x80\x9d\tb\x1b[201~x", "paste \"a\"q\"\\tb\" dropped 1, key 2D78"},
    Case{"VTE", "\x1b[200~\x1b[A\x03\x1b[201~", "paste \"[A\" dropped 2"}));

// tmux, forwarding xterm-style keys and, with extended-keys, Ctrl-Enter and friends.
INSTANTIATE_TEST_SUITE_P(Tmux, DecodesTerminalBytes, ::testing::Values(
    Case{"tmux", "\x1b[1~\x1b[4~", "key 4700, key 4F00"},
    Case{"tmux", "\x1bOP\x1b[1;5D\x1b[5;5~", "key 3B00, key 7300, key 8400"},
    Case{"tmux", "\x1b[27;5;13~\x1b[13;5u", "key 1C0A, key 1C0A"},
    Case{"tmux", "\x1b[27;5;127~\x1b[27;6;97~", "key 0E7F, key 1E01"},
    Case{"tmux", "\x1bN\x1bm", "tap NumLock, key 3200"}));

// kitty with its keyboard protocol (CSI > 1 u: disambiguate).
INSTANTIATE_TEST_SUITE_P(Kitty, DecodesTerminalBytes, ::testing::Values(
    Case{"kitty", "\x1b[27u", "key 011B"},
    Case{"kitty", "\x1b[97;5u\x1b[97;3u\x1b[97;6u", "key 1E01, key 1E00, key 1E01"},
    Case{"kitty", "\x1b[127;5u\x1b[13;5u\x1b[9;5u", "key 0E7F, key 1C0A, key 9400"},
    Case{"kitty", "\x1b[104;5u\x1b[105;5u\x1b[106;5u", "key 2308, key 1709, key 240A"},
    Case{"kitty", "\x1b[122;5u", "host Suspend"},
    Case{"kitty", "\x1b[110;4u\x1b[99;4u\x1b[115;4u", "tap NumLock, tap CapsLock, tap ScrollLock"},
    Case{"kitty", "\x1b[97:65;2u\x1b[49;2u", "key 1E41, key 0221"},
    Case{"kitty", "\x1b[97;5:3u\x1b[97;5:2u", "key 1E01"},
    Case{"kitty", "\x1b[97;69u\x1b[97;133u", "key 1E01, key 1E01"},
    Case{"kitty", "\x1b[P\x1b[1;5P\x1b[13~\x1b[13;2~", "key 3B00, key 5E00, key 3D00, key 5600"},
    Case{"kitty", "\x1b[57399u\x1b[57407u\x1b[57409u\x1b[57414u", "key 5230, key 4838, key 532E, key 1C0D"},
    Case{"kitty", "\x1b[57417u\x1b[57425u", "key 4B00, tap Insert"},
    Case{"kitty", "\x1b[57360u\x1b[57358u\x1b[57361u", "tap NumLock, tap CapsLock, host Screenshot"},
    Case{"kitty", "\x1b[57376u\x1b[57441;2u\x1b[57427~", ""},
    Case{"kitty", "\x1b[1;5D\x1b[2;5~\x1b[3;5~", "key 7300, key 9200, key 9300"},
    Case{"kitty", "\x1b[99999999999u\x1b[55296u", ""}));

// The Linux console and rxvt.
INSTANTIATE_TEST_SUITE_P(LinuxConsoleAndRxvt, DecodesTerminalBytes, ::testing::Values(
    Case{"linux", "\x1b[[A\x1b[[B\x1b[[E\x1b[17~", "key 3B00, key 3C00, key 3F00, key 4000"},
    Case{"linux", "\x1b[1~\x1b[4~\x1b[2~", "key 4700, key 4F00, tap Insert"},
    Case{"linux", "\x1b[25~\x1b[34~", "key 5600, key 5D00"},
    Case{"rxvt", "\x1b[7~\x1b[8~\x1b[7^\x1b[8^", "key 4700, key 4F00, key 7700, key 7500"},
    Case{"rxvt", "\x1b[5^\x1b[6^\x1bOd\x1bOc", "key 8400, key 7600, key 7300, key 7400"},
    Case{"rxvt", "\x1b[a\x1b[11~\x1b[11^", "key 4800, key 3B00, key 5E00"},
    Case{"rxvt", "\x1b\x1b[D\x1b\x1bOA", "key 9B00, key 9800"},
    Case{"rxvt", "\x1bOp\x1bOy\x1bOM\x1bOk", "key 5230, key 4939, key 1C0D, key 4E2B"}));
// clang-format on

TEST(KeyDecoder, EscWaitsForTheRestOfASequenceUntilItsTimeout) {
    KeyDecoder decoder;
    // A single ESC may be the key or the start of a sequence, so nothing is reported yet.
    EXPECT_EQ(describe_all(decoder.feed("\x1b", WallTime{0})), "");
    // ASSERT and not EXPECT, because the next line dereferences the value.
    ASSERT_TRUE(decoder.deadline());
    EXPECT_EQ(*decoder.deadline(), WallTime{50ms});
    // One millisecond before the deadline nothing may be released; the ESC has to be still there
    // for the bytes that follow.
    EXPECT_EQ(describe_all(decoder.expire(WallTime{49ms})), "");
    // The rest of the sequence arrives in time: one key, not Esc and two letters.
    EXPECT_EQ(describe_all(decoder.feed("[1;5", WallTime{20ms})), "");
    // The final letter completes ESC [ 1 ; 5 D, which is Ctrl+Left, and with nothing left to wait
    // for the deadline goes away.
    EXPECT_EQ(describe_all(decoder.feed("D", WallTime{30ms})), "key 7300");
    EXPECT_FALSE(decoder.deadline());

    EXPECT_EQ(describe_all(decoder.feed("\x1b", WallTime{100ms})), "");
    // Fed at 100 ms, the ESC is due at 150 ms, and expire at exactly that moment already counts as
    // late enough.
    EXPECT_EQ(describe_all(decoder.expire(WallTime{150ms})), "key 011B");
    // A character split between reads waits too; a broken one is dropped at the timeout.
    EXPECT_EQ(describe_all(decoder.feed("\xc3", WallTime{200ms})), "");
    // C3 A9 is the UTF-8 form of an accented e, which is 82h in CP437. The scan code is 0, as no
    // key was worked out for it.
    EXPECT_EQ(describe_all(decoder.feed("\xa9", WallTime{210ms})), "key 0082");
    // Two bytes of a character that needs three, so unlike the lone ESC there is no key they could
    // stand for on their own.
    EXPECT_EQ(describe_all(decoder.feed("\xe2\x82", WallTime{300ms})), "");
    EXPECT_EQ(describe_all(decoder.expire(WallTime{400ms})), "");
    EXPECT_FALSE(decoder.deadline());
}

TEST(KeyDecoder, PasteArrivesInPiecesAndIsLimited) {
    DecoderOptions options;
    // Small enough that the seven letters pasted below go over it.
    options.paste_limit = 5;
    KeyDecoder decoder(options);
    // A paste is reported as a whole at its end, so the first piece yields nothing yet.
    EXPECT_EQ(describe_all(decoder.feed("\x1b[200~ab", WallTime{0})), "");
    // The end marker split between reads is recognised; keys after it are keys again.
    EXPECT_EQ(describe_all(decoder.feed("cdefg\x1b[20", WallTime{1ms})), "");
    // Seven letters came, abcdefg: five are kept and two counted as cut. The pieces of the end
    // marker are not counted, and the cursor key in the same read as the end of the marker is
    // decoded normally.
    EXPECT_EQ(describe_all(decoder.feed("1~\x1b[A", WallTime{2ms})),
              "paste \"abcde\" cut 2, key 4800");
    // A paste whose end marker never comes ends after a quiet second, and keys work again.
    EXPECT_EQ(describe_all(decoder.feed("\x1b[200~xy", WallTime{10ms})), "");
    // The second runs from the latest bytes of the paste, 10 ms + 1000 ms, and is much longer than
    // the 50 ms for a sequence.
    EXPECT_EQ(*decoder.deadline(), WallTime{1010ms});
    EXPECT_EQ(describe_all(decoder.expire(WallTime{1010ms})), "paste \"xy\"");
    EXPECT_EQ(describe_all(decoder.feed("q", WallTime{1100ms})), "key 1071");
}

TEST(KeyDecoder, EraseCharacterDecidesWhichByteIsBackspace) {
    DecoderOptions options;
    // The tables above use the default, where 7Fh is Backspace, 08h gives 0E7F and ESC 08h is
    // Alt+H, 2308. With 08h as the erase character the first two change places and ESC 08h becomes
    // Alt+Backspace, 0E00.
    options.erase_byte = 0x08;
    KeyDecoder decoder(options);
    EXPECT_EQ(describe_all(decoder.feed("\x08\x7f\x1b\x08", WallTime{0})),
              "key 0E08, key 0E7F, key 0E00");
}

TEST(KeyDecoder, RandomStreamsInRandomPiecesAreAlwaysDecodedToTheEnd) {
    // Bytes biased towards the ones sequences are made of, fed in pieces of any size with
    // timeouts in between: nothing may crash, wait for ever or stop later keys.
    std::mt19937 rng(20261224);
    // Characters are drawn evenly from this string, so repeating ESC and [ makes them more
    // frequent. The bytes from C3h on are parts of UTF-8 characters, which can thus arrive whole,
    // cut short or out of place.
    const std::string alphabet =
        "\x1b\x1b\x1b[[[O;;:0123456789~u^$@ABCDHFPQRSZabcd?><=\x7f\x08\r\x1a"
        "\xc3\xa9\xe2\x82\xf0\x9f\x80\xff az";
    for (int round = 0; round < 300; ++round) {
        KeyDecoder decoder;
        std::string stream;
        // At least 1, so the stream is never empty and the remainder by its size below never
        // divides by zero.
        const int length = 1 + static_cast<int>(rng() % 200);
        for (int i = 0; i < length; ++i)
            stream.push_back(alphabet[rng() % alphabet.size()]);
        // About one stream in four gets the start of a paste, which random characters would hardly
        // ever spell out. No end marker is added, so such a paste often has to be ended by the
        // quiet second.
        if (rng() % 4 == 0) stream.insert(rng() % stream.size(), "\x1b[200~");
        WallTime now{0};
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t piece = 1 + rng() % 8;
            // at is below the size here, so substr cannot throw, and it shortens the last piece by
            // itself when fewer bytes are left than asked for.
            decoder.feed(std::string_view(stream).substr(at, piece), now);
            at += piece;
            // Gaps of 0 to 79 ms fall on both sides of the 50 ms timeout, so some sequences are
            // joined across pieces and others are broken off.
            now += std::chrono::milliseconds(rng() % 80);
            decoder.expire(now);
        }
        decoder.expire(now + 10s);
        // ASSERT ends the test at the first stream that leaves bytes waiting; the message shows
        // that stream, and the fixed seed brings it up again on the next run.
        ASSERT_FALSE(decoder.deadline()) << visible(stream);
        // The result must be this one key and nothing else, so leftovers that swallow it or add to
        // it are both noticed.
        EXPECT_EQ(describe_all(decoder.feed("\x1b[B", now + 20s)), "key 5000") << visible(stream);
    }
}

TEST(KeyDecoder, NoiseNeverWedgesTheDecoder) {
    // Every byte value after every prefix: the decoder always drains and keeps decoding.
    const std::vector<std::string> prefixes = {"",         "\x1b",      "\x1b[", "\x1b[1;", "\x1bO",
                                               "\x1b\x1b", "\x1b[200~", "\xe2",  "\x1b[["};
    for (const auto& prefix : prefixes) {
        for (int b = 0; b < 256; ++b) {
            KeyDecoder decoder;
            // Built with a count of 1 so that b = 0 adds a real 00h byte; appended as a C string
            // it would add nothing.
            decoder.feed(prefix + std::string(1, static_cast<char>(b)), WallTime{0});
            decoder.expire(WallTime{10s});
            // A second timeout, for anything that is still held after the first one.
            decoder.expire(WallTime{20s});
            EXPECT_FALSE(decoder.deadline()) << visible(prefix) << " + " << b;
            // Sent 20 seconds after the last timeout, so a wrong result comes from state the
            // decoder kept and not from a wait still running.
            EXPECT_EQ(describe_all(decoder.feed("\x1b[B", WallTime{30s})), "key 5000")
                << visible(prefix) << " + " << b;
        }
    }
}

}  // namespace
}  // namespace tsrdesk::terminal
