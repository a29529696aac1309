// The display adapter: its mode, the CRTC registers for start address and cursor, and what
// a person sees on the screen.
#pragma once

#include <array>
#include <cstdint>

namespace tsrdesk::platform {

// Text geometry of a video mode as the BIOS sets it up.
struct VideoModeInfo {
    std::uint8_t mode = 3;
    bool text = true;
    bool monochrome = false;
    std::uint16_t columns = 80;
    std::uint16_t rows = 25;
    std::uint16_t segment = 0xB800;
    std::uint16_t page_size = 0x1000;  // bytes
    std::uint8_t pages = 8;
};

// Modes 0-7 of the CGA and MDA; graphics and later modes only record their number.
const VideoModeInfo& video_mode_info(std::uint8_t mode);

class VideoCard {
  public:
    static constexpr std::uint8_t kCursorStart = 0x0A, kCursorEnd = 0x0B, kStartHigh = 0x0C,
                                  kStartLow = 0x0D, kCursorHigh = 0x0E, kCursorLow = 0x0F;

    void set_mode(std::uint8_t mode) { mode_ = video_mode_info(mode & 0x7F); }
    [[nodiscard]] const VideoModeInfo& mode() const { return mode_; }

    [[nodiscard]] std::uint8_t crtc(std::uint8_t index) const { return crtc_[index & 0x1F]; }
    void set_crtc(std::uint8_t index, std::uint8_t value) { crtc_[index & 0x1F] = value; }
    // In character cells from the start of video memory.
    [[nodiscard]] std::uint16_t start_address() const { return word(kStartHigh); }
    [[nodiscard]] std::uint16_t cursor_address() const { return word(kCursorHigh); }
    // Bit 5 of the start line hides the cursor.
    [[nodiscard]] bool cursor_hidden() const { return (crtc(kCursorStart) & 0x20) != 0; }

    // Ports 3B4h/3B5h (monochrome) and 3D4h/3D5h (colour): index and data; 3BAh/3DAh status.
    void write_port(std::uint16_t port, std::uint8_t value) {
        if ((port & 0x0F) == 0x04)
            index_ = value & 0x1F;
        else if ((port & 0x0F) == 0x05)
            set_crtc(index_, value);
    }
    // The four writes that set a register pair: `high_index` to `index_port`, the high byte to
    // the port after it, `high_index` + 1, the low byte.
    void write_register_pair(std::uint16_t index_port, std::uint8_t high_index,
                             std::uint16_t value) {
        const auto low_index = static_cast<std::uint8_t>(high_index + 1);
        if ((index_port & 0x0F) == 0x04) [[likely]] {
            set_crtc(high_index, static_cast<std::uint8_t>(value >> 8));
            set_crtc(low_index, static_cast<std::uint8_t>(value));
            index_ = low_index & 0x1F;
            return;
        }
        const auto data_port = static_cast<std::uint16_t>(index_port + 1);
        write_port(index_port, high_index);
        write_port(data_port, static_cast<std::uint8_t>(value >> 8));
        write_port(index_port, low_index);
        write_port(data_port, static_cast<std::uint8_t>(value));
    }
    // Whether `port` is one of the adapter's: 3B4h-3BAh (monochrome), 3D4h-3DAh (colour).
    static constexpr bool owns(std::uint16_t port) {
        return (port >= 0x3B4 && port <= 0x3BA) || (port >= 0x3D4 && port <= 0x3DA);
    }
    [[nodiscard]] std::uint8_t read_port(std::uint16_t port);

  private:
    [[nodiscard]] std::uint16_t word(std::uint8_t high_index) const {
        return static_cast<std::uint16_t>((crtc(high_index) << 8) | crtc(high_index + 1));
    }

    VideoModeInfo mode_;
    std::array<std::uint8_t, 32> crtc_{};
    std::uint8_t index_ = 0;
    std::uint8_t retrace_ = 0;
};

}  // namespace tsrdesk::platform
