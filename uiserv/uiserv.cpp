// uiserv's image and its installation.
#include "uiserv/uiserv.h"

#include <array>
#include <string_view>

#include "common/frame_chars.h"
#include "platform/program_image.h"
#include "platform/resident.h"
#include "uiserv/layout.h"
#include "uiserv/services.h"

namespace tsrdesk::uiserv {

namespace {

using platform::FarPtr;
using platform::resident::Service;

// Every function number with an action; the others share the routine that does nothing.
constexpr std::array kServices = {
    Service{0x00, GetVersion},   Service{0x01, EditLine},        Service{0x02, SetCallback},
    Service{0x03, CallCallback}, Service{0x08, SaveRestoreRect}, Service{0x09, DrawBox},
    Service{0x0F, MenuSelect},   Service{0x10, BoxGeometry},     Service{0x12, ShowMessage},
    Service{0x13, AskYesNo},     Service{0x14, ShowMessageWait},
};

constexpr std::uint8_t kRetf = 0xCB;

}  // namespace

std::vector<std::uint8_t> UiServ::image() const {
    using namespace layout;
    platform::ProgramImage image = platform::resident::new_image(kImageEnd);
    image.put_text(kVersionText, std::string_view("1.020\0", 6));
    for (int i = 0; i < 6; ++i) {
        image.put(static_cast<std::uint16_t>(kSingleFrame + i),
                  common::kSingleFrame.bytes()[static_cast<std::size_t>(i)]);
        image.put(static_cast<std::uint16_t>(kDoubleFrame + i),
                  common::kDoubleFrame.bytes()[static_cast<std::size_t>(i)]);
    }
    platform::resident::build_dispatcher(image, kDispatch, kServices);
    platform::resident::put_signature(image, kInt60Entry, "ZEM II");
    image.put(kPromptKeySourceEntry, kRetf);
    image.put(kPromptDeleteHookEntry, kRetf);
    image.put_text(kBuiltInQuestion,
                   std::string_view(kBuiltInQuestionText, sizeof kBuiltInQuestionText));
    return image.bytes();
}

void UiServ::start(Machine& m, Registers& regs) {
    using namespace layout;
    namespace resident = platform::resident;
    const std::uint16_t seg = regs.cs;
    resident::add_dispatcher<kDispatch>(m, seg, kServices);
    m.add_routine(FarPtr{seg, kPromptKeySourceEntry}, PromptKeySource);
    m.add_routine(FarPtr{seg, kPromptDeleteHookEntry}, platform::Routine::nothing());
    resident::set_vector(m, regs, 0x60, FarPtr{seg, kInt60Entry});
    m.segment(seg).set(editorFlags, std::uint8_t{0});
    resident::keep_resident(m, regs, kResidentParagraphs);
}

}  // namespace tsrdesk::uiserv
