// uiserv's image and its installation.
#include "uiserv/uiserv.h"

#include <array>
#include <string_view>

#include "common/frame_chars.h"
#include "platform/program_image.h"
#include "uiserv/layout.h"
#include "uiserv/services.h"

namespace tsrdesk::uiserv {

namespace {

using platform::FarPtr;
using platform::Field;

struct Service {
    int function;
    void (*routine)(Machine&, Registers&);
};

// Every function number with an action; the others share the routine that does nothing.
constexpr std::array kServices = {
    Service{0x00, GetVersion},   Service{0x01, EditLine},        Service{0x02, SetCallback},
    Service{0x03, CallCallback}, Service{0x08, SaveRestoreRect}, Service{0x09, DrawBox},
    Service{0x0F, MenuSelect},   Service{0x10, BoxGeometry},     Service{0x12, ShowMessage},
    Service{0x13, AskYesNo},     Service{0x14, ShowMessageWait},
};

constexpr std::uint8_t kRet = 0xC3;

}  // namespace

std::vector<std::uint8_t> UiServ::image() const {
    using namespace layout;
    platform::ProgramImage image(kImageEnd);
    image.put(0x100, 0xE9);  // JMP over UiData to the installation code
    image.put_text(kVersionText, std::string_view("1.020\0", 6));
    for (int i = 0; i < 6; ++i) {
        image.put(static_cast<std::uint16_t>(kSingleFrame + i),
                  common::kSingleFrame.bytes()[static_cast<std::size_t>(i)]);
        image.put(static_cast<std::uint16_t>(kDoubleFrame + i),
                  common::kDoubleFrame.bytes()[static_cast<std::size_t>(i)]);
    }
    for (int n = 0; n < kDispatchEntries; ++n) {
        std::uint16_t entry = kNoActionEntry;
        for (const auto& s : kServices)
            if (s.function == n) entry = service_entry(n);
        image.set(Field<std::uint16_t>{static_cast<std::uint16_t>(kDispatchTable + 2 * n)}, entry);
    }
    image.put_text(kHandlerSignature, "ZEM II");
    image.put(kInt60Entry, 0xFB);  // STI
    image.put(kNoActionEntry, kRet);
    image.put(kPromptKeySourceEntry, 0xCB);  // RETF
    image.put(kPromptDeleteHookEntry, 0xCB);
    image.put_text(kBuiltInQuestion,
                   std::string_view(kBuiltInQuestionText, sizeof kBuiltInQuestionText));
    for (const auto& s : kServices)
        image.put(service_entry(s.function), kRet);
    return image.bytes();
}

void UiServ::start(Machine& m, Registers& regs) {
    using namespace layout;
    const std::uint16_t seg = regs.cs;
    m.add_routine(FarPtr{seg, kInt60Entry}, dispatch);
    m.add_routine(FarPtr{seg, kNoActionEntry}, platform::Routine::nothing());
    for (const auto& s : kServices)
        m.add_routine(FarPtr{seg, service_entry(s.function)}, s.routine);
    m.add_routine(FarPtr{seg, kPromptKeySourceEntry}, PromptKeySource);
    m.add_routine(FarPtr{seg, kPromptDeleteHookEntry}, platform::Routine::nothing());

    Registers call = regs;
    call.ax = 0x2560;
    call.ds = seg;
    call.dx = kInt60Entry;
    m.interrupt(0x21, call);
    m.segment(seg).set(editorFlags, std::uint8_t{0});
    call = regs;
    call.ax = 0x3100;
    call.dx = kResidentParagraphs;
    m.interrupt(0x21, call);
}

}  // namespace tsrdesk::uiserv
