// DOS error codes, as INT 21h returns them in AX with CF set, and the extended error
// information that function 59h gives for the last one.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tsrdesk::platform {

enum class DosError : std::uint16_t {
    None = 0x00,
    InvalidFunction = 0x01,
    FileNotFound = 0x02,
    PathNotFound = 0x03,
    TooManyOpenFiles = 0x04,
    AccessDenied = 0x05,
    InvalidHandle = 0x06,
    ArenaDestroyed = 0x07,
    InsufficientMemory = 0x08,
    InvalidBlock = 0x09,
    InvalidEnvironment = 0x0A,
    InvalidFormat = 0x0B,
    InvalidAccess = 0x0C,
    InvalidData = 0x0D,
    InvalidDrive = 0x0F,
    CurrentDirectory = 0x10,
    NotSameDevice = 0x11,
    NoMoreFiles = 0x12,
    WriteFault = 0x1D,
    ReadFault = 0x1E,
    GeneralFailure = 0x1F,
    HandleDiskFull = 0x27,
    FileExists = 0x50,
    CannotMake = 0x52,
    FailOnInt24 = 0x53,
};

// What function 59h reports beside the code: BH class, BL suggested action, CH locus.
struct ExtendedError {
    DosError code = DosError::None;
    std::uint8_t error_class = 0;
    std::uint8_t action = 0;
    std::uint8_t locus = 0;
};

// The class, action and locus DOS gives with `code`.
ExtendedError extended_error(DosError code);

// "file not found" for messages.
std::string describe(DosError code);

// DOS refuses to load or run a program: the message says which and why.
class DosLoadError : public std::runtime_error {
  public:
    DosLoadError(DosError code, const std::string& what) : std::runtime_error(what), code_(code) {}
    [[nodiscard]] DosError code() const { return code_; }

  private:
    DosError code_;
};

}  // namespace tsrdesk::platform
