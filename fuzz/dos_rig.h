// A machine with the three resident programs and DOS, its drive C: a scratch folder of the
// fuzzing process, for the fuzz targets of the DOS. The folder starts each run with a few
// files, a subfolder, and links that lead out of it to a folder beside it; whatever a run does,
// that folder outside must stay as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/machine.h"

namespace tsrdesk::fuzz {

class DosRig {
  public:
    // A fresh machine, the scratch folder back to its starting files, keys from the input
    // typed from the start.
    explicit DosRig(FuzzInput& in);

    [[nodiscard]] platform::Machine& machine() { return *machine_; }

    // Writes `bytes` as the file `name` at the root of the drive.
    void put(const std::string& name, std::span<const std::uint8_t> bytes) const;

    // Runs the program file `name` as the shell would, with the command tail `arguments`,
    // unless the input's virtual time (a few seconds, which also end a run) is over. A program
    // DOS refuses to load and a machine fault are allowed answers; after either, no routine
    // frame may be left and the folder outside the drive must be as it was.
    void run(const std::string& name, const std::string& arguments);

  private:
    std::unique_ptr<platform::Machine> machine_;
    platform::PitClocks deadline_{};
};

// Runs `run` on the input: once its machines are gone, it may leave no file descriptor open.
void run_leaving_no_descriptor(FuzzInput& in, void (*run)(FuzzInput&));

}  // namespace tsrdesk::fuzz
