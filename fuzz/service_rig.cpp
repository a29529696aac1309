// The machine, the answering routines and the hooks of the service fuzz targets.
#include "fuzz/service_rig.h"

#include "alarmpop/alarmpop.h"
#include "fuzz/call_count.h"
#include "fuzz/check.h"
#include "platform/dos.h"
#include "platform/key_event.h"
#include "platform/text_format.h"
#include "sysserv/sysserv.h"
#include "uiserv/layout.h"
#include "uiserv/uiserv.h"

namespace tsrdesk::fuzz {

namespace {

using platform::Flag;
using platform::KeyEvent;
using platform::MachineFault;
using platform::ShiftKey;

// Keys of the line editor's key codes, and of the BIOS, that the programs give a meaning.
constexpr std::uint16_t kEditorKeys[] = {
    0x0147, 0x014B, 0x014D, 0x014F, 0x0152, 0x0153, 0x0173, 0x0174, 0x0175, 0x0177,
    0x0002, 0x0005, 0x0008, 0x0009, 0x000C, 0x0017, 0x005E, 0x007F, 0x0201, 0x0202,
    0x000D, 0x001B, 0x0001, 0x001F, 0x0041, 0x0061, 0x0020, 0x002E, 0x00E4, 0xFFFF};
constexpr std::uint16_t kBiosKeys[] = {
    0x1C0D, 0x011B, 0x0E08, 0x0F09, 0x4800, 0x5000, 0x4B00, 0x4D00, 0x4700, 0x4F00,
    0x4900, 0x5100, 0x5200, 0x5300, 0x7300, 0x7400, 0x7500, 0x7700, 0x0E7F, 0x3B00,
    0x1E61, 0x1559, 0x1579, 0x314E, 0x316E, 0x0231, 0x3920, 0x075E, 0x0000, 0xE00D};
constexpr ShiftKey kShiftKeys[] = {ShiftKey::RightShift, ShiftKey::LeftShift,  ShiftKey::Ctrl,
                                   ShiftKey::Alt,        ShiftKey::ScrollLock, ShiftKey::NumLock,
                                   ShiftKey::CapsLock,   ShiftKey::Insert};

// The most keys the rig's routines give of their own in one run; past it the key source gives
// the end key and the INT 16h hook passes every call on.
constexpr int kMaxKeys = 4000;
// Nested calls of services from inside routines the programs call back, at most this deep.
constexpr int kMaxNesting = 2;

// A key source that has given all it has.
class KeysEnded : public MachineFault {
  public:
    KeysEnded() : MachineFault("the fuzz input has no more keys") {}
};

// The virtual time one call may take, well above the longest wait that nothing ends (the
// profile's 20 s). A key routine that answers for ever keeps the line editor going for as long
// as it answers, on a real PC as here, and an input can make one: a service that a side action
// calls writes over the field block's key source. Such a call is ended as --limit ends a
// headless run.
constexpr auto kCallTime = std::chrono::seconds(30);

class CallTooLong : public MachineFault {
  public:
    CallTooLong() : MachineFault("the call has run 30 s of virtual time, the rig's limit") {}
};

}  // namespace

platform::MachineProfile rig_profile(FuzzInput& in) {
    platform::MachineProfile p =
        in.one_in(4) ? platform::MachineProfile::xt() : platform::MachineProfile::at();
    p.headless_poll_limit = platform::to_pit_clocks(std::chrono::seconds(20));
    p.max_calls_without_time = 20'000;
    return p;
}

ServiceRig::ServiceRig(FuzzInput& in)
    : in_(in), machine_(std::make_unique<Machine>(rig_profile(in))) {
    Machine& m = *machine_;
    // A far pointer the input makes up leads to machine code of random bytes, which may loop:
    // a bounded run of it ends in a machine fault, an allowed answer.
    m.set_machine_code_limits(platform::to_pit_clocks(std::chrono::milliseconds(20)), 20'000);
    count_service_calls(m);
    m.load(std::make_unique<sysserv::SysServ>());
    m.load(std::make_unique<uiserv::UiServ>());
    m.load(std::make_unique<alarmpop::AlarmPop>());
    data_ = *m.dos().allocate(0x1000);
    second_ = *m.dos().allocate(0x1000);
    previous_int08_ = m.vector(0x08);
    previous_int09_ = m.vector(0x09);
    previous_int16_ = m.vector(0x16);
    key_source_ = m.add_host_routine([this](Machine&, Registers& r) {
        side_action(r);
        if (in_.empty() || ++keys_given_ > kMaxKeys) {
            // The end key, a few times over; a caller that has changed its list meanwhile may
            // not take it, and then the run ends here.
            if (!last_key_ || ++last_keys_given_ > 8) throw KeysEnded();
            r.ax = *last_key_;
            return;
        }
        r.ax = editor_key();
    });
    delete_hook_ = m.add_host_routine([this](Machine&, Registers& r) { side_action(r); });
    callback_ = m.add_host_routine([this](Machine&, Registers& r) {
        side_action(r);
        r.ax = in_.word();
        if (in_.one_in(4)) r.ds = in_.word();
    });
    install_hooks();
    native_clocks_ = m.cpu().clocks();
    for (std::size_t i = 0; i < kIrqVectors.size(); ++i)
        irq_handlers_[i] = m.vector(kIrqVectors[i]);
}

bool ServiceRig::irq_handlers_intact() const {
    for (std::size_t i = 0; i < kIrqVectors.size(); ++i)
        if (machine_->vector(kIrqVectors[i]) != irq_handlers_[i]) return false;
    return true;
}

Registers ServiceRig::registers() const {
    Registers r = machine_->caller_registers();
    r.ds = r.es = data_;
    return r;
}

Registers ServiceRig::random_registers(std::uint8_t functions) {
    Registers r = registers();
    const auto function = static_cast<std::uint8_t>(in_.below(functions));
    r.ax = Registers::word(function, in_.byte());
    if (in_.one_in(16)) r.set_ah(in_.byte());
    r.bx = in_.one_in(2) ? offset() : in_.word();
    r.cx = in_.one_in(4) ? in_.word() : static_cast<std::uint16_t>(in_.below(0x2000));
    r.dx = in_.one_in(2) ? offset() : in_.word();
    r.si = offset();
    r.di = in_.one_in(8) ? 0xFFFF : offset();
    r.bp = offset();
    const auto segment = [&] {
        switch (in_.below(8)) {
            case 0:
                return in_.word();
            case 1:
                return second_;
            default:
                return data_;
        }
    };
    r.ds = segment();
    r.es = segment();
    return r;
}

void ServiceRig::confine(std::uint8_t vector, Registers& r) const {
    const bool writes_at_ds = vector == 0x60 && (r.ah() == 0x01 || r.ah() == 0x08);
    if (writes_at_ds && r.ds != data_ && r.ds != second_) r.ds = data_;
}

std::optional<Registers> ServiceRig::call(std::uint8_t vector, Registers r) {
    Machine& m = *machine_;
    const std::uint8_t function = r.ah();
    std::optional<Registers> result;
    // Whether the machine is as the rig set it up: no machine code of the input's has run yet,
    // which might have left a handler chain that returns without its end of interrupt.
    const bool pristine = judges_memory() && irq_handlers_intact();
    const int call = ++calls_;
    call_under_way_ = call;
    m.schedule(m.now() + platform::to_pit_clocks(kCallTime), [this, call] {
        if (call_under_way_ == call) throw CallTooLong();
    });
    try {
        m.interrupt(vector, r);
        result = r;
    } catch (const MachineFault&) {
    }
    call_under_way_ = 0;
    const std::string call_name = "INT " + platform::hex(vector, 2) +
                                  "h AH=" + platform::hex(function, 2) + "h" +
                                  (result ? "" : " (a fault)");
    check(m.nesting_depth() == 0, call_name + " left a routine frame active");
    if (pristine && irq_handlers_intact())
        check(m.pic().state().in_service == 0, call_name + " left IRQ bits " +
                                                   platform::hex(m.pic().state().in_service, 4) +
                                                   "h in service at the interrupt controllers");
    return result;
}

bool ServiceRig::calls_foreign_callback() const {
    const platform::SegmentView ui = machine_->segment(machine_->vector(0x60).segment);
    return FarPtr{ui.get(uiserv::layout::callbackSegment),
                  ui.get(uiserv::layout::callbackOffset)} != callback_;
}

std::uint16_t ServiceRig::offset() {
    switch (in_.below(4)) {
        case 0:
            return static_cast<std::uint16_t>(0xFFFF - in_.below(64));
        case 1:
            return in_.word();
        default:
            return static_cast<std::uint16_t>(in_.below(0x400));
    }
}

std::uint16_t ServiceRig::editor_key() {
    if (in_.one_in(6)) return in_.word();
    if (in_.one_in(3)) return static_cast<std::uint16_t>(0x20 + in_.below(0x60));
    return in_.pick(kEditorKeys);
}

std::uint16_t ServiceRig::bios_key() {
    if (in_.one_in(6)) return in_.word();
    return in_.pick(kBiosKeys);
}

void ServiceRig::queue_keys() {
    std::vector<KeyEvent> events;
    const std::size_t n = 1 + in_.below(8);
    for (std::size_t i = 0; i < n; ++i) {
        switch (in_.below(8)) {
            case 0:
                events.push_back(KeyEvent::press(in_.pick(kShiftKeys)));
                break;
            case 1:
                events.push_back(KeyEvent::release(in_.pick(kShiftKeys)));
                break;
            default:
                events.push_back(KeyEvent::stroke(bios_key()));
                break;
        }
    }
    if (in_.one_in(4))
        machine_->keyboard().inject(events.front());
    else
        machine_->keyboard().type(events);
}

void ServiceRig::poke() {
    const std::uint16_t segment = in_.one_in(4) ? second_ : data_;
    FarPtr at{segment, offset()};
    for (const std::uint8_t b : in_.run(48)) {
        machine_->memory().write8(at, b);
        at = at.plus(1);
    }
}

void ServiceRig::idle() {
    try {
        const auto ticks = static_cast<std::int64_t>(in_.below(4));
        const auto times = static_cast<std::int64_t>(1 + in_.below(20));
        machine_->idle(platform::PitClocks{ticks * 65536 * times});
    } catch (const MachineFault&) {
    }
    check(machine_->nesting_depth() == 0, "a routine frame is left active after idling");
}

void ServiceRig::side_action(const Registers& at) {
    if (nesting_ >= kMaxNesting || !in_.one_in(6)) return;
    ++side_actions_;
    ++nesting_;
    struct Leave {
        int& n;
        ~Leave() { --n; }
    } leave{nesting_};
    Machine& m = *machine_;
    switch (in_.below(6)) {
        case 0: {
            // A service that a popup or a hook could call at any moment.
            Registers r = random_registers(0x16);
            r.ss = at.ss;
            r.sp = at.sp;
            static constexpr std::uint8_t kVectors[] = {0x60, 0x61, 0x61};
            const std::uint8_t vector = in_.pick(kVectors);
            if (vector == 0x61 && (r.ah() == 0x15 || r.ah() == 0x30)) r.set_ah(0x12);
            if (vector == 0x60 && r.ah() == 0x01) r.set_ah(0x09);
            confine(vector, r);
            Registers call = r;
            m.interrupt(vector, call);
            break;
        }
        case 1:
            queue_keys();
            break;
        case 2:
            poke();
            break;
        case 3:
            m.elapse(platform::PitClocks{static_cast<std::int64_t>(in_.below(3) * 30000)});
            break;
        case 4: {
            Registers r = at;
            r.ax = 0x0100;
            m.interrupt(0x16, r);
            break;
        }
        default:
            // The BIOS alarm of the clock, set or reset from inside.
            Registers r = at;
            r.ax = in_.one_in(2) ? 0x0700 : 0x0600;
            r.cx = in_.word();
            r.dx = static_cast<std::uint16_t>(in_.byte() << 8);
            m.interrupt(0x1A, r);
            break;
    }
}

void ServiceRig::int16_hook(Registers& r) {
    Machine& m = *machine_;
    // Now and then it answers by itself, as a program that feeds keys would; otherwise, and
    // always once the input has run out or it has given enough keys, it passes the call on
    // to the BIOS.
    if (in_.empty() || ++keys_given_ > kMaxKeys) {
        m.chain(previous_int16_, r);
        return;
    }
    if ((r.ah() == 0x00 || r.ah() == 0x10) && in_.one_in(4)) {
        r.ax = bios_key();
        return;
    }
    if ((r.ah() == 0x01 || r.ah() == 0x11) && in_.one_in(4)) {
        r.ax = bios_key();
        m.set_returned_flag(r, Flag::Zero, in_.one_in(2));
        return;
    }
    m.chain(previous_int16_, r);
}

void ServiceRig::install_hooks() {
    Machine& m = *machine_;
    const std::uint8_t choice = in_.byte();
    if (choice & 0x01)
        m.set_vector(0x16, m.add_host_routine([this](Machine&, Registers& r) { int16_hook(r); }));
    switch ((choice >> 1) & 0x0F) {
        case 0:  // reads port 60h itself, then passes the interrupt on
            m.set_vector(0x09, m.add_host_routine([this](Machine& mm, Registers& r) {
                mm.in8(0x60);
                mm.chain(previous_int09_, r);
            }));
            break;
        case 1:  // keeps the keys it reads
            m.set_vector(0x09, m.add_host_routine([](Machine& mm, Registers&) {
                mm.in8(0x60);
                mm.out8(0x20, 0x20);
            }));
            break;
        case 2:  // counts no ticks
            m.set_vector(0x08,
                         m.add_host_routine([](Machine& mm, Registers&) { mm.out8(0x20, 0x20); }));
            break;
        case 3:  // passes the tick on, then does something of its own
            m.set_vector(0x08, m.add_host_routine([this](Machine& mm, Registers& r) {
                mm.chain(previous_int08_, r);
                side_action(r);
            }));
            break;
        default:
            break;
    }
}

}  // namespace tsrdesk::fuzz
