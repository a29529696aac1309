// Parses `tsrdesk shot` and writes the picture.
#include "apps/shot_command.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <ostream>

#include "apps/boot_screen.h"
#include "apps/command_options.h"
#include "apps/desk_options.h"
#include "picture/screen_png.h"
#include "picture/text_renderer.h"

namespace tsrdesk::app {

namespace {

std::optional<int> parse_scale(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (value < picture::kMinScale || value > picture::kMaxScale) return std::nullopt;
    return value;
}

}  // namespace

int run_shot_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto usage_error = [&](const std::string& what) {
        return report_refusal("shot", CommandRefusal{what, true}, err);
    };
    picture::PictureOptions options;
    CommandLine line;
    DeskOptions desk;  // the demo's clock and book, as the desk takes them
    try {
        line = parse_options(args, {"scale", "font", "date", "time", "book"});
        desk = desk_options_from(line);
        desk_clock_start(desk);
    } catch (const CommandRefusal& r) {
        return usage_error(r.message);
    } catch (const std::invalid_argument& e) {
        return usage_error(e.what());
    }
    if (line.words.empty()) return usage_error("shot needs the PNG file to write");
    if (line.words.size() > 1)
        return usage_error("shot writes one file, but " + line.words[0] + " and " + line.words[1] +
                           " were given");
    if (const auto font = line.options.find("font"); font != line.options.end()) {
        if (font->second.empty()) return usage_error("--font needs a value");
        options.font_path = font->second;
    }
    if (const auto given = line.options.find("scale"); given != line.options.end()) {
        const auto scale = parse_scale(given->second);
        if (!scale) return usage_error("--scale takes 1 to 4, not " + given->second);
        options.scale = *scale;
    }
    const std::string& out_path = line.words[0];
    const platform::Screen screen = run_headless_demo(desk);
    picture::write_screen_png(screen, out_path, options);
    // Told only of a file, as export does: into /dev/stdout or a pipe it would follow the PNG.
    std::error_code error;
    if (std::filesystem::is_regular_file(out_path, error))
        out << "wrote the screen to " << out_path << '\n';
    return 0;
}

}  // namespace tsrdesk::app
