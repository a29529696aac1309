// Parses `tsrdesk shot` and writes the picture.
#include "apps/shot_command.h"

#include <charconv>
#include <optional>
#include <ostream>

#include "apps/boot_screen.h"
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

int run_shot_command(const std::vector<std::string>& args, std::ostream& err) {
    const auto usage_error = [&](const std::string& what) {
        err << "tsrdesk: " << what
            << "\nusage: tsrdesk shot [--scale N] [--font FILE] [--date YYYY-MM-DD] [--time "
               "HH:MM[:SS]]\n                    [--book FILE] OUT.png\n";
        return 2;
    };
    picture::PictureOptions options;
    std::optional<std::string> out_path;
    std::vector<std::string> desk_args;  // the demo's clock and book, as the desk takes them
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--scale" || arg == "--font") {
            if (i + 1 >= args.size()) return usage_error(arg + " needs a value");
            const std::string& value = args[++i];
            if (arg == "--font") {
                options.font_path = value;
                continue;
            }
            const auto scale = parse_scale(value);
            if (!scale) return usage_error("--scale takes 1 to 4, not " + value);
            options.scale = *scale;
        } else if (arg == "--date" || arg == "--time" || arg == "--book") {
            if (i + 1 >= args.size()) return usage_error(arg + " needs a value");
            desk_args.push_back(arg);
            desk_args.push_back(args[++i]);
        } else if (arg.rfind("--", 0) == 0) {
            return usage_error("unknown option " + arg + " for shot");
        } else if (out_path) {
            return usage_error("shot writes one file, but " + *out_path + " and " + arg +
                               " were given");
        } else {
            out_path = arg;
        }
    }
    if (!out_path) return usage_error("shot needs the PNG file to write");
    DeskOptions desk;
    try {
        desk = parse_desk_options(desk_args);
        desk_clock_start(desk);
    } catch (const std::invalid_argument& e) {
        return usage_error(e.what());
    }
    picture::write_screen_png(run_headless_demo(desk), *out_path, options);
    return 0;
}

}  // namespace tsrdesk::app
