// A line editor field for the benchmarks: a machine with sysserv and uiserv, a text, and keys
// from a list through the field's key source.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "sysserv/sysserv.h"
#include "uiserv/field_block.h"
#include "uiserv/uiserv.h"

namespace tsrdesk::bench {

using platform::FarPtr;
using platform::Machine;
using platform::Registers;
using platform::SegmentView;

// A machine with both services and a field whose keys come from `keys`, ended by Esc.
struct EditorBench {
    Machine machine;
    std::uint16_t data = 0;
    std::vector<std::uint16_t> keys;
    std::size_t next = 0;

    EditorBench(const std::string& text, std::uint16_t cursor, std::uint8_t width) {
        namespace fb = tsrdesk::uiserv::field_block;
        machine.load(std::make_unique<tsrdesk::sysserv::SysServ>());
        machine.load(std::make_unique<tsrdesk::uiserv::UiServ>());
        data = *machine.dos().allocate(0x1000);
        machine.memory().write_string(FarPtr{data, 0x1000}, text);
        machine.memory().write16(FarPtr{data, 0x0800}, 0x011B);
        const FarPtr source = machine.add_host_routine(
            [this](Machine&, Registers& r) { r.ax = next < keys.size() ? keys[next++] : 0x011B; });
        const FarPtr hook = machine.add_host_routine([](Machine&, Registers&) {});
        const SegmentView b = machine.record(FarPtr{data, 0});
        b.set(fb::textOffset, std::uint16_t{0x1000});
        b.set(fb::textSegment, data);
        b.set(fb::cursorIndex, cursor);
        b.set(fb::maxLength, std::uint16_t{0x8000});
        b.set(fb::row, std::uint8_t{10});
        b.set(fb::column, std::uint8_t{5});
        b.set(fb::endKeysOffset, std::uint16_t{0x0800});
        b.set(fb::endKeysSegment, data);
        b.set(fb::keySourceOffset, source.offset);
        b.set(fb::keySourceSegment, source.segment);
        b.set(fb::width, width);
        b.set(fb::frameStyle, fb::kNoFrame);
        b.set(fb::deleteHookOffset, hook.offset);
        b.set(fb::deleteHookSegment, hook.segment);
    }

    void edit() {
        next = 0;
        Registers r = machine.caller_registers();
        r.ax = 0x0100;
        r.ds = data;
        r.si = 0;
        machine.interrupt(0x60, r);
    }
};

}  // namespace tsrdesk::bench
