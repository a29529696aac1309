// Fibers: turns taken in order, exceptions on a fiber's own stack, and the end of a body.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/fiber.h"

namespace tsrdesk::platform {
namespace {

TEST(Fiber, TakesTurnsWithItsCallerAndKeepsItsLocals) {
    std::string log;
    Fiber* self = nullptr;
    Fiber fiber([&] {
        std::string mine = "a";  // lives on the fiber's stack across the suspends
        for (int i = 0; i < 3; ++i) {
            log += mine;
            mine += "a";
            self->suspend();
        }
    });
    self = &fiber;
    for (int i = 0; i < 5 && !fiber.finished(); ++i) {
        fiber.resume();
        log += '|';
    }
    EXPECT_EQ(log, "a|aa|aaa||");
    EXPECT_TRUE(fiber.finished());
    fiber.resume();  // nothing left to run
}

TEST(Fiber, ExceptionsUnwindOnTheFiberAndOneThatLeavesReachesResume) {
    Fiber* self = nullptr;
    int caught = 0;
    Fiber fiber([&] {
        for (int i = 0; i < 2; ++i) {
            try {
                self->suspend();
                throw std::runtime_error("inside");
            } catch (const std::runtime_error&) {
                ++caught;
            }
        }
        throw std::logic_error("leaves the body");
    });
    self = &fiber;
    fiber.resume();
    fiber.resume();
    EXPECT_EQ(caught, 1);
    EXPECT_THROW(fiber.resume(), std::logic_error);
    EXPECT_EQ(caught, 2);
    EXPECT_TRUE(fiber.finished());
    EXPECT_THROW(self->suspend(), std::logic_error) << "suspend outside the body";
}

}  // namespace
}  // namespace tsrdesk::platform
