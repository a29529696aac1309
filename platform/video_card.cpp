// Mode geometry and CRTC register access.
#include "platform/video_card.h"

namespace tsrdesk::platform {

namespace {

constexpr VideoModeInfo describe_mode(std::uint8_t mode) {
    VideoModeInfo info;
    info.mode = mode;
    switch (mode) {
        case 0:
        case 1:
            info.columns = 40;
            info.page_size = 0x0800;
            break;
        case 2:
        case 3:
            break;
        case 7:
            info.monochrome = true;
            info.segment = 0xB000;
            break;
        case 4:
        case 5:
            info.text = false;
            info.columns = 40;
            info.page_size = 0x4000;
            info.pages = 1;
            break;
        case 6:
            info.text = false;
            info.page_size = 0x4000;
            info.pages = 1;
            break;
        default:
            info.text = false;
            info.segment = 0xA000;
            info.columns = (mode == 0x0D || mode == 0x13) ? 40 : 80;
            info.pages = 1;
            break;
    }
    return info;
}

// Every mode number's geometry, worked out once: the BIOS looks it up on each video call.
constexpr auto kModes = [] {
    std::array<VideoModeInfo, 256> modes{};
    for (int m = 0; m < 256; ++m)
        modes[static_cast<std::size_t>(m)] = describe_mode(static_cast<std::uint8_t>(m));
    return modes;
}();

}  // namespace

const VideoModeInfo& video_mode_info(std::uint8_t mode) {
    return kModes[mode];
}

std::uint8_t VideoCard::read_port(std::uint16_t port) {
    switch (port & 0x0F) {
        case 0x04:
            return index_;
        case 0x05:
            return crtc(index_);
        case 0x0A:
            // Programs that wait for retrace see the bits change on every read.
            retrace_ ^= 0x09;
            return retrace_;
        default:
            return 0xFF;
    }
}

}  // namespace tsrdesk::platform
