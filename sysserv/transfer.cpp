// Function 30h: a block of data to or from a peer PC over the first printer port, one bit at
// a time on two lines with every bit acknowledged, each wait limited by the tick count.
#include "platform/bda.h"
#include "platform/tick_watch.h"
#include "sysserv/layout.h"
#include "sysserv/services.h"

namespace tsrdesk::sysserv {

namespace {

using platform::FarPtr;

constexpr std::uint8_t kClockHigh = 0x02;  // data bit 1: our clock line
constexpr std::uint8_t kPeerData = 0x10;   // status: the peer's data line
constexpr std::uint8_t kPeerClock = 0x20;  // status: the peer's clock line
constexpr std::uint32_t kTimeoutTicks = 9;

// What a call ends with, in DL.
enum class TransferStatus : std::uint8_t {
    Done = 0x00,
    TooLong = 0x01,
    TimedOut = 0x02,
    BadCheck = 0x03,
    NoSuchFunction = 0x04,
    NoConnection = 0x06,
};

// A time-out ends the whole call with the result of the byte in progress.
struct Expired {
    TransferStatus result;
};

class Transfer {
  public:
    Transfer(Machine& m, const Registers& r)
        : m_(m), r_(r), data_(m.segment(r.cs)), watch_(m, "INT 61h AH=30h") {}

    // The result that a time-out gives from now on.
    void on_timeout(TransferStatus result) { timeout_result_ = result; }

    void put(std::uint8_t byte) {
        Registers print = r_;
        print.ax = byte;
        print.dx = 0;
        m_.interrupt(0x17, print);
    }

    std::uint8_t status() {
        Registers s = r_;
        s.ax = 0x0200;
        s.dx = 0;
        m_.interrupt(0x17, s);
        return s.ah();
    }

    // The tick count, read in the BIOS data area so that the BIOS's midnight report stays for
    // DOS. A count that stands still while time goes on ends the call with a fault: nothing
    // could end its waits.
    [[nodiscard]] std::uint32_t ticks() {
        const std::uint32_t now =
            m_.segment(platform::bda::kSegment).get(platform::bda::kTickCount);
        watch_.saw(now);
        return now;
    }

    void start_deadline(std::uint32_t ticks_from_now) {
        data_.set(layout::transferDeadline, ticks() + ticks_from_now);
    }
    // Past the deadline; counted in ticks since its start, so midnight, when the count begins
    // again at 0, does not stop it from expiring. A start at or beyond a day's count (poked
    // there) is one tick before midnight: the BIOS wraps such a count to 0 on the next tick.
    [[nodiscard]] bool expired(std::uint32_t length) {
        constexpr std::uint32_t kDay = platform::bda::kTicksPerDay;
        const std::uint32_t start = data_.get(layout::transferDeadline) - length;
        const std::uint32_t now = ticks();
        const std::uint32_t to_midnight = start < kDay ? kDay - start : 1;
        const std::uint32_t elapsed = now >= start ? now - start : to_midnight + now;
        return elapsed >= length;
    }

    // Waits until the peer's clock line is at `high`; returns the status that shows it.
    std::uint8_t wait_line(bool high) {
        std::uint8_t s = status();
        if (((s & kPeerClock) != 0) == high) return s;
        start_deadline(kTimeoutTicks);
        for (;;) {
            s = status();
            if (((s & kPeerClock) != 0) == high) return s;
            if (expired(kTimeoutTicks)) throw Expired{timeout_result_};
        }
    }
    std::uint8_t waitLineLow() { return wait_line(false); }
    std::uint8_t waitLineHigh() { return wait_line(true); }

    void delay(std::uint32_t ticks_to_wait) {
        start_deadline(ticks_to_wait);
        while (!expired(ticks_to_wait))
            m_.elapse(m_.profile().bios_call);
    }

    // Bits 7 to 0, two per clock cycle: the data line set before each clock edge, each edge
    // acknowledged by the peer's clock line following it.
    void sendByte(std::uint8_t b) {
        for (int bit = 7; bit >= 0; bit -= 2) {
            const auto a = static_cast<std::uint8_t>((b >> bit) & 1);
            const auto c = static_cast<std::uint8_t>((b >> (bit - 1)) & 1);
            put(static_cast<std::uint8_t>(a | kClockHigh));
            put(a);
            waitLineLow();
            put(c);
            put(static_cast<std::uint8_t>(c | kClockHigh));
            waitLineHigh();
        }
    }

    std::uint8_t receiveByte() {
        std::uint8_t value = 0, mask = 0x80;
        for (int pair = 0; pair < 4; ++pair) {
            std::uint8_t s = waitLineLow();
            if (s & kPeerData) value |= mask;
            mask >>= 1;
            put(static_cast<std::uint8_t>(s & ~(kClockHigh | 0x01)));
            s = waitLineHigh();
            if (s & kPeerData) value |= mask;
            mask >>= 1;
            put(static_cast<std::uint8_t>((s & ~0x01) | kClockHigh));
        }
        return value;
    }

  private:
    Machine& m_;
    const Registers& r_;
    platform::SegmentView data_;
    platform::TickWatch watch_;
    TransferStatus timeout_result_ = TransferStatus::NoConnection;
};

TransferStatus sendBlock(Transfer& t, Machine& m, const Registers& r) {
    t.on_timeout(TransferStatus::NoConnection);
    const std::uint8_t ready = t.receiveByte();
    t.delay(2);
    if (ready != 0x5A) {
        t.delay(9);
        return TransferStatus::NoConnection;
    }
    t.sendByte(0xA5);
    t.on_timeout(TransferStatus::TimedOut);
    std::uint8_t sum = 0;
    const auto send = [&](std::uint8_t b) {
        sum = static_cast<std::uint8_t>(sum + b);
        t.sendByte(b);
    };
    send(Registers::low(r.cx));
    send(Registers::high(r.cx));
    for (std::uint32_t i = 0; i < r.cx; ++i)
        send(m.memory().read8(FarPtr{r.ds, static_cast<std::uint16_t>(r.dx + i)}));
    t.sendByte(static_cast<std::uint8_t>(0 - sum));
    t.on_timeout(TransferStatus::BadCheck);
    t.receiveByte();  // the confirmation: its value is not compared
    return TransferStatus::Done;
}

TransferStatus receiveBlock(Transfer& t, Machine& m, Registers& r) {
    const std::uint16_t size = r.cx;
    t.on_timeout(TransferStatus::NoConnection);
    t.sendByte(0x5A);
    if (t.receiveByte() != 0xA5) {
        t.delay(9);
        return TransferStatus::NoConnection;
    }
    t.on_timeout(TransferStatus::TimedOut);
    const std::uint8_t low = t.receiveByte();
    const std::uint8_t high = t.receiveByte();
    const auto length = Registers::word(high, low);
    r.cx = length;
    if (size < length) return TransferStatus::TooLong;
    auto sum = static_cast<std::uint8_t>(low + high);
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t b = t.receiveByte();
        m.memory().write8(FarPtr{r.ds, static_cast<std::uint16_t>(r.dx + i)}, b);
        sum = static_cast<std::uint8_t>(sum + b);
    }
    const std::uint8_t check = t.receiveByte();
    if (static_cast<std::uint8_t>(sum + check) != 0) {
        t.delay(9);
        return TransferStatus::BadCheck;
    }
    t.delay(2);
    t.sendByte(check);
    return TransferStatus::Done;
}

}  // namespace

// 30h. AL = 00h send CX bytes from DS:DX; 01h receive into DS:DX, CX = its size (CX returns the
// announced length for results 00h, 01h and 03h); 02h, 03h set the lines idle; 04h pause 9
// ticks; other AL: DL = 04h. DL = the result; DH = 00h after 00h and 01h. Every call, whatever
// its subfunction, ends with the clock line high.
void block_transfer(Machine& m, Registers& r) {
    Transfer t(m, r);
    const std::uint8_t sub = r.al();
    TransferStatus result = sub > 0x04 ? TransferStatus::NoSuchFunction : TransferStatus::Done;
    try {
        if (sub == 0x00) result = sendBlock(t, m, r);
        if (sub == 0x01) result = receiveBlock(t, m, r);
        if (sub == 0x04) t.delay(9);
    } catch (const Expired& e) {
        result = e.result;
    }
    t.put(kClockHigh);
    r.set_dl(static_cast<std::uint8_t>(result));
    if (sub <= 0x01) r.set_dh(0x00);
}

}  // namespace tsrdesk::sysserv
