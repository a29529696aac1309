// Screen to PNG file.
#include "picture/screen_png.h"

#include "picture/atomic_file.h"
#include "picture/png_encoder.h"
#include "picture/text_renderer.h"

namespace tsrdesk::picture {

void write_screen_png(const platform::Screen& screen, const std::filesystem::path& path,
                      const PictureOptions& options) {
    const PsfFont font = load_font(options.font_path);
    const IndexedImage image = render_text_screen(screen, font, options.scale);
    write_file_atomically(path, encode_png(image), "PNG file");
}

}  // namespace tsrdesk::picture
