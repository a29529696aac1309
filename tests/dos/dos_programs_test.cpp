// `tsrdesk dos` and m:exec with small machine-code programs, written here byte by byte (their
// source beside them): programs that break the machine are told in one line with their own
// exit status, a function DOS lacks is traced, programs after ';' share one machine.
#include <gtest/gtest.h>

#include <sstream>

#include "apps/dos_command.h"
#include "apps/script/script_runner.h"
#include "platform/dos_support.h"
#include "support/cli_run.h"

namespace tsrdesk::app {
namespace {

using support::run_cli;

class DosPrograms : public ::testing::Test {
  protected:
    void program(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        drive_.write(name, bytes);
    }
    support::CliRun dos(std::vector<std::string> words) {
        words.insert(words.begin(), {"dos", "--drive", drive_.path().string()});
        return run_cli(words);
    }

    platform::testing::TempFolder drive_;
};

TEST_F(DosPrograms, ProgramsThatBreakTheMachineAreToldInOneLine) {
    // xor ax, ax / mov es, ax / xor di, di / mov cx, 200h / cli / rep stosw / sti / mov ah, 9 /
    // int 21h: the vector table wiped, then a DOS call.
    program("WIPE.COM", {0x31, 0xC0, 0x8E, 0xC0, 0x31, 0xFF, 0xB9, 0x00, 0x02, 0xFA, 0xF3, 0xAB,
                         0xFB, 0xB4, 0x09, 0xCD, 0x21});
    // mov ax, cs / dec ax / mov es, ax / mov byte [es:0], 0 / mov ax, 4C00h / int 21h: its own
    // memory block's header destroyed.
    program("WRECK.COM", {0x8C, 0xC8, 0x48, 0x8E, 0xC0, 0x26, 0xC6, 0x06, 0x00, 0x00, 0x00, 0xB8,
                          0x00, 0x4C, 0xCD, 0x21});
    // cli / jmp $: never ends, not even for a timer tick.
    program("LOOP.COM", {0xFA, 0xEB, 0xFE});
    struct Case {
        std::vector<std::string> words;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"WIPE"}, kDosMachineStopped, "has overwritten the interrupt vector table"},
        {{"WRECK"}, kDosMachineStopped, "the DOS memory arena is damaged"},
        {{"--limit", "0.5", "LOOP"}, kDosLimitReached, "LOOP ran for the 0.500 s of machine time"},
    };
    for (const Case& c : cases) {
        const auto r = dos(c.words);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
    }
}

TEST_F(DosPrograms, AFunctionDosLacksFailsAndIsTracedAndTheProgramGoesOn) {
    // mov ah, 0F8h / int 21h / mov ah, 4Ch / int 21h: ends with AL of the failed call.
    program("ASK.COM", {0xB4, 0xF8, 0xCD, 0x21, 0xB4, 0x4C, 0xCD, 0x21});
    const auto r = dos({"--trace", "ASK"});
    EXPECT_EQ(r.status, 1) << "AX = 0001h: " << r.err;
    EXPECT_NE(r.err.find("INT 21h AH=F8h"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("C:\\ASK.COM ended with return code 1"), std::string::npos) << r.err;
}

TEST_F(DosPrograms, AResidentProgramServesTheOnesAfterItInOneMachine) {
    // jmp install / handler: mov al, 42 / iret / install: mov dx, handler / mov ax, 2565h /
    // int 21h / mov dx, 20h / mov ax, 3100h / int 21h
    program("RESIDENT.COM", {0xEB, 0x03, 0xB0, 0x2A, 0xCF, 0xBA, 0x02, 0x01, 0xB8, 0x65, 0x25,
                             0xCD, 0x21, 0xBA, 0x20, 0x00, 0xB8, 0x00, 0x31, 0xCD, 0x21});
    // int 65h / mov ah, 4Ch / int 21h: ends with what the resident handler answers.
    program("CLIENT.COM", {0xCD, 0x65, 0xB4, 0x4C, 0xCD, 0x21});
    EXPECT_EQ(dos({"RESIDENT", ";", "CLIENT"}).status, 42);
    // From a script too: m:exec gives the return code, and whether the program stayed.
    std::ostringstream err;
    const int status = script::run_script_source(
        "local m = require('pc').machine{}\n"
        "m:drive('" +
            drive_.path().string() +
            "')\n"
            "local code, resident = m:exec('RESIDENT.COM')\n"
            "assert(code == 0 and resident, 'the resident program stays')\n"
            "assert(m:exec('CLIENT', {}) == 42, 'and answers the next program')\n",
        "=test.lua", {}, err);
    EXPECT_EQ(status, 0) << err.str();
}

}  // namespace
}  // namespace tsrdesk::app
