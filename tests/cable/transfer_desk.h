// A machine with sysserv and a 64 KiB block for the data, its transfer lines as power-on left
// them (idle), and the calls of function 61h/30h on that block: one side of a transfer in tests
// and benchmarks.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/shared_timeline.h"
#include "sysserv/sysserv.h"

namespace tsrdesk::cable::testing {

struct TransferDesk {
    TransferDesk() {
        machine.load(std::make_unique<sysserv::SysServ>());
        block = *machine.dos().allocate(0x1000);
    }
    // 61h/30h with AL = `al`, CX = `cx` and DS:DX at `offset` in the block.
    platform::Registers call(std::uint8_t al, std::uint16_t cx, std::uint16_t offset = 0) {
        platform::Registers r = machine.caller_registers();
        r.ax = static_cast<std::uint16_t>(0x3000 | al);
        r.cx = cx;
        r.ds = block;
        r.dx = offset;
        machine.interrupt(0x61, r);
        return r;
    }
    void put(const std::vector<std::uint8_t>& bytes, std::uint16_t offset = 0) {
        machine.memory().write_bytes(platform::FarPtr{block, offset}, bytes);
    }
    std::vector<std::uint8_t> got(std::size_t n, std::uint16_t offset = 0) {
        return machine.memory().read_bytes(platform::FarPtr{block, offset}, n);
    }

    platform::Machine machine;
    std::uint16_t block = 0;
};

// Moves the first `length` bytes of the sender's block to the receiver over a cable between
// the two in this process, on one timeline; returns the simulated time it took, or nothing when
// either side did not report success.
inline std::optional<platform::PitClocks> transfer_in_one_process(TransferDesk& sender,
                                                                  TransferDesk& receiver,
                                                                  std::uint16_t length) {
    const platform::ParallelCable cable(sender.machine.parallel_ports()[0],
                                        receiver.machine.parallel_ports()[0]);
    platform::Registers sent, got;
    const platform::PitClocks start = sender.machine.now();
    platform::run_together(
        sender.machine, [&] { sent = sender.call(0x00, length); }, receiver.machine,
        [&] { got = receiver.call(0x01, 0xFFFF); });
    if (sent.dl() != 0 || got.dl() != 0 || got.cx != length) return std::nullopt;
    return sender.machine.now() - start;
}

}  // namespace tsrdesk::cable::testing
