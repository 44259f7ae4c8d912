#include "convert/conversion.hpp"

#include <memory>

#include "screen/chrome.hpp"

namespace ravelpix {

namespace {

// A host that is never asked for anything: the writer only reads the canvas.
class NoHost : public Host {
  public:
    PointerSample read_pointer() override { return {}; }
    void show_pointer() override {}
    std::optional<HostKey> poll_key() override { return std::nullopt; }
    HostKey wait_key() override { return {HostKey::Kind::close, 0}; }
    int seconds_since_midnight() override { return 0; }
};

} // namespace

std::optional<FileError> write_picture_program(const Picture& picture, const std::string& path, SaveVariant header) {
    // The picture goes onto a canvas of the emulated screen, and the program's own writer saves it.
    auto framebuffer = std::make_unique<Framebuffer>();
    NoHost host;
    Machine machine(*framebuffer, host);
    machine.display.set_mode(12);
    machine.display.set_viewport(canvas_rect.left, canvas_rect.top, canvas_rect.right, canvas_rect.bottom, 0, 8);
    for (int y = 0; y < image_size; ++y)
        for (int x = 0; x < image_size; ++x)
            machine.display.set_pixel(x, y, picture.at(x, y));
    return save_image_program(machine, path, header);
}

void write_picture_png(const Picture& picture, const std::string& path) {
    write_indexed_png(path, image_size, image_size, picture.pixels.data(), image_size);
}

} // namespace ravelpix
