// Cost of a picture of the screen: loading the font, drawing the cells, encoding the PNG. The
// desk takes one on a key press, so the whole path should stay well under a frame's time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>

#include "picture/font_file.h"
#include "picture/png_encoder.h"
#include "picture/text_renderer.h"
#include "platform/machine.h"

namespace {

using namespace tsrdesk;

// A screen full of text in many colours, so the encoder has something to compress.
platform::Screen busy_screen() {
    platform::Machine machine;
    for (int i = 0; i < 80 * 25; ++i) {
        const platform::FarPtr at{0xB800, static_cast<std::uint16_t>(2 * i)};
        machine.memory().write8(at, static_cast<std::uint8_t>(0x20 + i % 0x60));
        machine.memory().write8(at.plus(1), static_cast<std::uint8_t>(i / 80 + 1));
    }
    return machine.screen();
}

std::optional<picture::PsfFont> font_or_skip(benchmark::State& state) {
    if (!std::filesystem::exists(picture::kDefaultFontPath)) {
        state.SkipWithError("console-data's PC font is not installed");
        return std::nullopt;
    }
    return picture::load_font();
}

void LoadDefaultFont(benchmark::State& state) {
    if (!font_or_skip(state)) return;
    for (auto _ : state)
        benchmark::DoNotOptimize(picture::load_font());
}
BENCHMARK(LoadDefaultFont)->Unit(benchmark::kMicrosecond);

void RenderScreen(benchmark::State& state) {
    const auto font = font_or_skip(state);
    if (!font) return;
    const platform::Screen screen = busy_screen();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            picture::render_text_screen(screen, *font, static_cast<int>(state.range(0))));
}
BENCHMARK(RenderScreen)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

void EncodePng(benchmark::State& state) {
    const auto font = font_or_skip(state);
    if (!font) return;
    const picture::IndexedImage image =
        picture::render_text_screen(busy_screen(), *font, static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = picture::encode_png(image).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(EncodePng)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
