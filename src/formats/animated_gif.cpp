/*
 * Builds a GIF through giflib, whose output callback appends each piece to a string in memory. The
 * constructor writes the header, palette and loop block, add_frame appends to them, and finish
 * writes the end and hands the string over. Because the bytes stay in memory, the delay of the
 * last frame can still be patched after it was written. The first error is kept: from then on
 * frames are ignored and finish returns an empty string.
 */
#include "formats/animated_gif.hpp"

#include <gif_lib.h>

#include <algorithm>

#include "platform/screen_colours.hpp"

namespace ravelpix {

namespace {

constexpr int palette_bits = 4;

// UserData is the address of m_bytes, so the object must stay where it is while the encoder is
// open. giflib takes a returned count other than length as a failed write.
int append_bytes(GifFileType* gif, const GifByteType* bytes, int length) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    return length;
}

// Frees the map on every way out of the constructor; giflib keeps its own copy for the screen.
struct ColourMap {
    ColorMapObject* map = GifMakeMapObject(1 << palette_bits, nullptr);
    ~ColourMap() { GifFreeMapObject(map); }
};

} // namespace

AnimatedGif::AnimatedGif(int width, int height, const PaletteOrder& order) : m_width(width), m_height(height) {
    int error = 0;
    m_gif = EGifOpen(&m_bytes, append_bytes, &error);
    if (!m_gif) {
        fail(std::string("cannot start a GIF: ") + GifErrorString(error));
        return;
    }
    // Extension blocks need GIF89a, and the version goes out with the screen description, so it is
    // set first.
    EGifSetGifVersion(m_gif, true);
    ColourMap colours;
    if (!colours.map) {
        fail("cannot start a GIF: out of memory");
        return;
    }
    for (int i = 0; i < 1 << palette_bits; ++i) {
        const Rgb c = screen_rgb(order[static_cast<std::size_t>(i)]);
        colours.map->Colors[i] = {c.red, c.green, c.blue};
    }
    // The loop count that makes viewers play the frames over and over (0: forever).
    static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop_forever[] = {1, 0, 0};
    if (check(EGifPutScreenDesc(m_gif, width, height, palette_bits, 0, colours.map), "its screen") &&
        check(EGifPutExtensionLeader(m_gif, APPLICATION_EXT_FUNC_CODE), "its loop") &&
        check(EGifPutExtensionBlock(m_gif, sizeof application, application), "its loop") &&
        check(EGifPutExtensionBlock(m_gif, sizeof loop_forever, loop_forever), "its loop"))
        check(EGifPutExtensionTrailer(m_gif), "its loop");
}

// Still open only when finish was not called; closing writes through append_bytes into m_bytes,
// which outlives this body.
AnimatedGif::~AnimatedGif() {
    if (m_gif) EGifCloseFile(m_gif, nullptr);
}

void AnimatedGif::fail(std::string why) {
    if (!m_error) m_error = std::move(why);
}

// Reads the error from the open encoder, so it can't be used once m_gif is null.
bool AnimatedGif::check(int result, const char* what) {
    if (result != GIF_OK) fail(std::string("cannot write a GIF's ") + what + ": " + GifErrorString(m_gif->Error));
    return result == GIF_OK;
}

void AnimatedGif::add_frame(const PixelRect& rect, std::uint8_t* pixels, int delay_cs, int transparent, int code_bits) {
    if (m_error) return;
    // The right and bottom edges are inclusive: in a picture 201 wide, right may be 200 at most.
    if (rect.left < 0 || rect.top < 0 || rect.right >= m_width || rect.bottom >= m_height || rect.width() < 1 ||
        rect.height() < 1) {
        fail("a GIF frame outside its picture");
        return;
    }
    if (code_bits < 2 || code_bits > palette_bits) {
        fail("a GIF frame's codes of another size");
        return;
    }
    // giflib takes an image's first code size from the bits of its palette, here the global
    // one's, as the image starts: told fewer, it codes a frame of few colours, all low in the
    // palette, as if the palette were that small, with shorter codes from the start.
    m_gif->SColorMap->BitsPerPixel = code_bits;
    const GraphicsControlBlock control{DISPOSE_DO_NOT, false, delay_cs,
                                       transparent < 0 ? NO_TRANSPARENT_COLOR : transparent};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    // After the introducer, the label, the block's length and its flags.
    m_last_delay_at = m_bytes.size() + 4;
    m_last_delay_cs = delay_cs;
    if (check(EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension), "frame delay") &&
        check(EGifPutImageDesc(m_gif, rect.left, rect.top, rect.width(), rect.height(), false, nullptr), "frame") &&
        check(EGifPutLine(m_gif, pixels, rect.width() * rect.height()), "frame"))
        ++m_frames;
}

void AnimatedGif::lengthen_last(int more_cs) {
    // Without a frame the offset is still 0 and the patch would hit the file's header.
    if (m_frames == 0 || m_error) return;
    // The field has 16 bits, low byte first: 250 and 50 more make 300, stored as 44 and 1.
    m_last_delay_cs = std::min(m_last_delay_cs + more_cs, 0xffff);
    m_bytes[m_last_delay_at] = static_cast<char>(m_last_delay_cs & 0xff);
    m_bytes[m_last_delay_at + 1] = static_cast<char>(m_last_delay_cs >> 8);
}

std::string AnimatedGif::finish() {
    if (!m_gif) return {};
    int error = 0;
    const int result = EGifCloseFile(m_gif, &error);
    // Keeps the destructor from closing again, and makes a second finish return an empty string.
    m_gif = nullptr;
    if (result != GIF_OK) fail(std::string("cannot end a GIF: ") + GifErrorString(error));
    if (m_error) return {};
    return std::move(m_bytes);
}

} // namespace ravelpix
