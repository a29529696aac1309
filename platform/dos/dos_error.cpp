// The extended error classes and descriptions of the DOS error codes.
#include "platform/dos/dos_error.h"

namespace tsrdesk::platform {

namespace {

// Classes (BH of 59h).
constexpr std::uint8_t kOutOfResource = 0x01;
constexpr std::uint8_t kAuthorization = 0x03;
constexpr std::uint8_t kInternal = 0x04;
constexpr std::uint8_t kHardwareFailure = 0x05;
constexpr std::uint8_t kApplication = 0x07;
constexpr std::uint8_t kNotFound = 0x08;
constexpr std::uint8_t kBadFormat = 0x09;
constexpr std::uint8_t kMedia = 0x0B;
constexpr std::uint8_t kAlreadyExists = 0x0C;
constexpr std::uint8_t kUnknown = 0x0D;
// Suggested actions (BL).
constexpr std::uint8_t kRetry = 0x01;
constexpr std::uint8_t kAbort = 0x04;
constexpr std::uint8_t kImmediateAbort = 0x05;
constexpr std::uint8_t kUser = 0x03;
// Loci (CH).
constexpr std::uint8_t kLocusUnknown = 0x01;
constexpr std::uint8_t kLocusBlockDevice = 0x02;
constexpr std::uint8_t kLocusMemory = 0x05;

}  // namespace

ExtendedError extended_error(DosError code) {
    const auto with = [code](std::uint8_t c, std::uint8_t a, std::uint8_t l) {
        return ExtendedError{code, c, a, l};
    };
    switch (code) {
        case DosError::None:
            return {};
        case DosError::InvalidFunction:
            return with(kInternal, kAbort, kLocusUnknown);
        case DosError::FileNotFound:
        case DosError::PathNotFound:
        case DosError::NoMoreFiles:
            return with(kNotFound, kUser, kLocusBlockDevice);
        case DosError::TooManyOpenFiles:
            return with(kOutOfResource, kAbort, kLocusUnknown);
        case DosError::AccessDenied:
        case DosError::CurrentDirectory:
            return with(kAuthorization, kUser, kLocusBlockDevice);
        case DosError::InvalidHandle:
        case DosError::InvalidAccess:
        case DosError::InvalidData:
            return with(kApplication, kAbort, kLocusUnknown);
        case DosError::ArenaDestroyed:
            return with(kApplication, kImmediateAbort, kLocusMemory);
        case DosError::InsufficientMemory:
            return with(kOutOfResource, kAbort, kLocusMemory);
        case DosError::InvalidBlock:
            return with(kApplication, kAbort, kLocusMemory);
        case DosError::InvalidEnvironment:
        case DosError::InvalidFormat:
            return with(kBadFormat, kAbort, kLocusMemory);
        case DosError::InvalidDrive:
        case DosError::NotSameDevice:
            return with(kNotFound, kUser, kLocusBlockDevice);
        case DosError::WriteFault:
        case DosError::ReadFault:
        case DosError::GeneralFailure:
        case DosError::FailOnInt24:
            return with(kHardwareFailure, kRetry, kLocusBlockDevice);
        case DosError::HandleDiskFull:
            return with(kMedia, kAbort, kLocusBlockDevice);
        case DosError::FileExists:
        case DosError::CannotMake:
            return with(kAlreadyExists, kUser, kLocusBlockDevice);
    }
    return with(kUnknown, kAbort, kLocusUnknown);
}

std::string describe(DosError code) {
    switch (code) {
        case DosError::None:
            return "no error";
        case DosError::InvalidFunction:
            return "invalid function";
        case DosError::FileNotFound:
            return "file not found";
        case DosError::PathNotFound:
            return "path not found";
        case DosError::TooManyOpenFiles:
            return "too many open files";
        case DosError::AccessDenied:
            return "access denied";
        case DosError::InvalidHandle:
            return "invalid handle";
        case DosError::ArenaDestroyed:
            return "memory control blocks destroyed";
        case DosError::InsufficientMemory:
            return "insufficient memory";
        case DosError::InvalidBlock:
            return "invalid memory block address";
        case DosError::InvalidEnvironment:
            return "invalid environment";
        case DosError::InvalidFormat:
            return "invalid format";
        case DosError::InvalidAccess:
            return "invalid access code";
        case DosError::InvalidData:
            return "invalid data";
        case DosError::InvalidDrive:
            return "invalid drive";
        case DosError::CurrentDirectory:
            return "attempt to remove the current directory";
        case DosError::NotSameDevice:
            return "not the same device";
        case DosError::NoMoreFiles:
            return "no more files";
        case DosError::WriteFault:
            return "write fault";
        case DosError::ReadFault:
            return "read fault";
        case DosError::GeneralFailure:
            return "general failure";
        case DosError::HandleDiskFull:
            return "disk full";
        case DosError::FileExists:
            return "file exists";
        case DosError::CannotMake:
            return "cannot make directory entry";
        case DosError::FailOnInt24:
            return "fail on INT 24h";
    }
    return "error " + std::to_string(static_cast<unsigned>(code));
}

}  // namespace tsrdesk::platform
