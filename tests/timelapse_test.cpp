/*
 * Checks time-lapse GIFs by decoding them with giflib and comparing the composed frames and their
 * delays with a separately worked-out expectation. Made-up screens are fed to a Timelapse pass by
 * pass; whole scripts go through run_timelapse and are replayed with screenshots at the frame
 * times. In both, the screens sampled at the frame times go through expected_frames, which gives
 * the frames and delays, and expect_frames, which adds the held last screen and compares. At speed
 * 1 a frame time falls every 10 passes, which is 2 cs at 500 passes a second.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>

#include "formats/gif_code_length.hpp"
#include "platform/display.hpp"
#include "platform/random.hpp"
#include "temp_folder.hpp"
#include "test_support.hpp"
#include "timelapse/timelapse.hpp"
#include "timelapse/timelapse_command.hpp"

namespace ravelpix {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// ---- Reading a GIF back, with giflib, frame by frame, as a viewer composes it ----

struct GifFrame {
    PixelRect rect;
    int delay_cs;
    int disposal;
    bool own_palette;
    std::vector<std::uint8_t> composed; // the whole picture once the frame is drawn
};

// What decode_gif found in a file. It stays at these defaults, with no frames, when giflib cannot
// open the bytes.
struct DecodedGif {
    std::string version;
    int width = 0, height = 0;
    int palette_bits = 0;
    std::vector<Rgb> palette;
    bool loops_forever = false;
    std::vector<GifFrame> frames;

    int total_cs() const {
        int total = 0;
        for (const GifFrame& frame : frames)
            total += frame.delay_cs;
        return total;
    }
};

// Refers to the bytes without copying them, so the string must outlive the decoding.
struct MemoryReader {
    const std::string& bytes;
    std::size_t at = 0;
};

int read_memory(GifFileType* gif, GifByteType* into, int length) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    // Near the end fewer bytes are left than asked for. The short count returned is how giflib
    // learns that the data has run out.
    const std::size_t n = std::min(static_cast<std::size_t>(length), reader->bytes.size() - reader->at);
    std::memcpy(into, reader->bytes.data() + reader->at, n);
    reader->at += n;
    return static_cast<int>(n);
}

// The loop request spans two extension blocks: the 11-byte application name, then a continuation
// of 3 bytes, a 1 followed by the repeat count, low byte first. A count of 0 means repeating
// without end.
bool is_loop_forever(const SavedImage& image) {
    // Stops one short of the count because each step also looks at the block after it.
    for (int i = 0; i + 1 < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = image.ExtensionBlocks[i];
        const ExtensionBlock& next = image.ExtensionBlocks[i + 1];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && next.Function == CONTINUE_EXT_FUNC_CODE &&
            next.ByteCount == 3 && next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0)
            return true;
    }
    return false;
}

// Plays the file as a viewer would: one canvas is drawn over by frame after frame and copied after
// each. It checks with EXPECT because gtest's ASSERT macros work only in functions returning void,
// so a file that will not open is a failure plus an empty result.
DecodedGif decode_gif(const std::string& bytes) {
    MemoryReader reader{bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, read_memory, &error);
    EXPECT_NE(gif, nullptr) << GifErrorString(error);
    DecodedGif decoded;
    if (!gif) return decoded;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    decoded.version = bytes.substr(0, 6);
    decoded.width = gif->SWidth;
    decoded.height = gif->SHeight;
    if (gif->SColorMap) {
        decoded.palette_bits = gif->SColorMap->BitsPerPixel;
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType& c = gif->SColorMap->Colors[i];
            decoded.palette.push_back({c.Red, c.Green, c.Blue});
        }
    }
    // Colour numbers by palette index, each screen colour named by its levels.
    std::array<std::uint8_t, 256> colour_of{};
    // Matching by levels leaves the file free to order its palette as it likes. A palette entry
    // that matches no screen colour stays at 0.
    for (std::size_t i = 0; i < decoded.palette.size(); ++i)
        for (std::uint8_t c = 0; c < 16; ++c)
            if (screen_rgb(c).red == decoded.palette[i].red && screen_rgb(c).green == decoded.palette[i].green &&
                screen_rgb(c).blue == decoded.palette[i].blue)
                colour_of[i] = c;
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(decoded.width * decoded.height), 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // giflib hangs extension blocks on the image that follows them, so a loop request placed
        // ahead of the pictures is found with the first one.
        if (i == 0) decoded.loops_forever = is_loop_forever(image);
        const GifImageDesc& d = image.ImageDesc;
        GraphicsControlBlock control{};
        // Each frame must carry a graphics control block; without one this call fails, and there
        // would be no delay, disposal or transparent index to read.
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const GifByteType code = image.RasterBits[y * d.Width + x];
                // A transparent pixel keeps what earlier frames drew there. With no transparent
                // index giflib reports -1, which no unsigned code equals, so then every pixel is
                // drawn.
                if (code != control.TransparentColor)
                    canvas[static_cast<std::size_t>((d.Top + y) * decoded.width + d.Left + x)] = colour_of[code];
            }
        // The rectangle's right and bottom are inclusive, hence the - 1. The canvas is copied here
        // and never cleared between frames, which is right only for frames that are left in place;
        // the disposal is kept so that a test can check that.
        decoded.frames.push_back({{d.Left, d.Top, d.Left + d.Width - 1, d.Top + d.Height - 1},
                                  control.DelayTime,
                                  control.DisposalMode,
                                  d.ColorMap != nullptr,
                                  canvas});
    }
    DGifCloseFile(gif, &error);
    return decoded;
}

// The LZW code of each image as it stands in the file: its first code size and its bytes
// (without the block lengths).
struct ImageCode {
    int code_bits;
    long bytes;
};

// Walks the blocks of a finished, well-formed GIF by hand, because giflib hands over decoded
// pixels and not the length of their code.
std::vector<ImageCode> image_codes(const std::string& gif) {
    std::vector<ImageCode> images;
    // The header and screen descriptor take 13 bytes. If the top bit of byte 10 is set, a palette
    // of 3 bytes a colour follows: with low bits 3 that is 3 << 4 = 48 bytes for 16 colours, and
    // the first block is at 61.
    std::size_t at = 13 + (static_cast<std::uint8_t>(gif[10]) & 0x80 ? 3u << ((gif[10] & 7) + 1) : 0);
    const auto skip_blocks = [&] {
        long bytes = 0;
        // Data comes in blocks led by a length byte, and a length of 0 ends the chain. Only the
        // data bytes are counted, while the position also moves past the length bytes.
        while (const auto length = static_cast<std::uint8_t>(gif[at])) {
            bytes += length;
            at += 1 + length;
        }
        ++at;
        return bytes;
    };
    // 0x3b is the trailer that closes the file.
    while (at < gif.size() && gif[at] != 0x3b) {
        // An extension is 0x21 and a label byte, then a chain of blocks like an image's, so the
        // same skipping serves.
        if (gif[at] == 0x21) {
            at += 2;
            skip_blocks();
            continue;
        }
        // What is left is an image: a 10-byte descriptor whose last byte holds the flags, then a
        // palette of its own if the top bit is set, then the code size and the code's blocks.
        const auto flags = static_cast<std::uint8_t>(gif[at + 9]);
        at += 10 + (flags & 0x80 ? 3u << ((flags & 7) + 1) : 0);
        const int code_bits = gif[at++];
        images.push_back({code_bits, skip_blocks()});
    }
    return images;
}

// ---- What a time-lapse must show, worked out from the screens at its frame times ----

constexpr PixelRect screen_rect{0, 0, screen_width - 1, screen_height - 1};
// Clock columns and rows count from 1, hence the - 1 on the left and top. Right and bottom are the
// last pixels inside, as in every rectangle here.
constexpr PixelRect clock_cells{(clock_column - 1) * cell_width, (clock_row - 1) * cell_height,
                                (clock_column - 1 + clock_length) * cell_width - 1, clock_row* cell_height - 1};

using Screen = std::vector<std::uint8_t>; // the pixels of the area shown, row by row

// Copies the area in the order that decode_gif composes its canvas, so the two can be compared
// pixel for pixel.
Screen area_of(const Framebuffer& framebuffer, const PixelRect& area) {
    Screen screen;
    for (int y = area.top; y <= area.bottom; ++y)
        screen.insert(screen.end(), framebuffer.row(y) + area.left, framebuffer.row(y) + area.right + 1);
    return screen;
}

// A screenshot's area as colour numbers. Every screen colour's levels are multiples of 85, so
// the three levels over 85 name it.
Screen shot_area(const std::string& path, const PixelRect& area) {
    std::array<std::uint8_t, 64> colour_of{};
    // The three levels, 0 to 3 after the division, are read as digits in base 4: red 170, green 85
    // and blue 0 give 2 * 16 + 1 * 4 + 0 = 36, below the table's 64.
    for (std::uint8_t c = 0; c < 16; ++c)
        colour_of[static_cast<std::size_t>(screen_rgb(c).red / 85 * 16 + screen_rgb(c).green / 85 * 4 +
                                           screen_rgb(c).blue / 85)] = c;
    const RgbImage image = testing::png_image(path);
    Screen screen;
    for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x) {
            // The area is in screen coordinates and the shot holds the whole screen, so rows are
            // stepped over by the image's width, not the area's.
            const std::uint8_t* rgb = &image.rgb[static_cast<std::size_t>((y * image.width + x) * 3)];
            screen.push_back(colour_of[static_cast<std::size_t>(rgb[0] / 85 * 16 + rgb[1] / 85 * 4 + rgb[2] / 85)]);
        }
    return screen;
}

// True for equal screens as well. Both must have the same size, and the cells must be in the
// coordinates of the area. Without cells, as for the canvas alone, any difference gives false.
bool differ_only_in(const Screen& a, const Screen& b, int width, const std::optional<PixelRect>& cells) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
        if (a[i] != b[i] && !(cells && cells->contains(x, y))) return false;
    }
    return true;
}

// expect_frames also adds one whose index is the number of samples, one past the last, to stand
// for the screen the run left.
struct ExpectedFrame {
    std::size_t screen; // which of the sampled screens it shows
    int delay_cs;
};

// Sampled screens, one every 2 cs of the animation from 0 on: a frame for each screen unlike
// the one before; a stretch with no change but the clock's that lasts more than 1 s is one
// frame of 1 s. The animation ends at end_cs.
std::vector<ExpectedFrame> expected_frames(const std::vector<Screen>& sampled, int width,
                                           const std::optional<PixelRect>& cells, int end_cs) {
    // A stretch of equal samples. clock_only tells that its screen differs from the sample before
    // in the clock's cells alone; the first run never has it set.
    struct Run {
        std::size_t screen;
        int start_cs;
        bool clock_only;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < sampled.size(); ++i)
        if (i == 0 || sampled[i] != sampled[i - 1])
            runs.push_back(
                {i, static_cast<int>(i) * 2, i > 0 && differ_only_in(sampled[i], sampled[i - 1], width, cells)});
    std::vector<ExpectedFrame> frames;
    for (std::size_t first = 0; first < runs.size();) {
        std::size_t last = first + 1;
        // Groups a run with the clock-only runs after it, so that a ticking clock does not break
        // up a pause.
        while (last < runs.size() && runs[last].clock_only)
            ++last;
        const int group_end = last < runs.size() ? runs[last].start_cs : end_cs;
        // A group of exactly 100 cs keeps its frames. One from 2 to 600 cs, with clock changes at
        // 100, 200 and 300, lasts 598 cs and becomes a single frame of 100 cs showing its first
        // screen; the clock's changes inside it are dropped.
        if (group_end - runs[first].start_cs > 100) {
            frames.push_back({runs[first].screen, 100});
        } else {
            for (std::size_t i = first; i < last; ++i) {
                // Each run lasts until the next in its group starts, and the last one until the
                // group ends.
                const int until = i + 1 < last ? runs[i + 1].start_cs : group_end;
                // A change seen at the last frame time can stand for less than 2 cs: seen at 20
                // with the end at 21, it lasts 1 and is raised to 2.
                frames.push_back({runs[i].screen, std::max(until - runs[i].start_cs, 2)});
            }
        }
        first = last;
    }
    return frames;
}

// The frames, then the screen the run left, held: in a frame of its own, or by the last frame
// when that shows it already.
void expect_frames(const DecodedGif& gif, const std::vector<Screen>& sampled, std::vector<ExpectedFrame> expected,
                   const Screen& left, int hold_cs = 200) {
    // After a collapsed stretch the expected screen is the first of its group. If the clock moved
    // on during it, that screen differs from the one left, and the last screen gets a frame of its
    // own.
    if (!expected.empty() && sampled[expected.back().screen] == left)
        expected.back().delay_cs += hold_cs;
    else
        expected.push_back({sampled.size(), std::max(hold_cs, 2)});
    // This ASSERT leaves just this function, and it protects the indexing of the frames below.
    ASSERT_EQ(gif.frames.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The index one past the samples marks the added frame, whose screen is in left and not
        // among the samples.
        const bool last = expected[i].screen == sampled.size();
        const Screen& want = last ? left : sampled[expected[i].screen];
        const Screen& got = gif.frames[i].composed;
        const auto differs = std::mismatch(want.begin(), want.end(), got.begin());
        if (differs.first != want.end()) {
            const auto at = static_cast<int>(differs.first - want.begin());
            ADD_FAILURE() << "frame " << i << " ("
                          << (last ? "the last" : "screen " + std::to_string(expected[i].screen))
                          << ") differs first at (" << at % gif.width << ", " << at / gif.width
                          << "): " << int(*differs.first) << " wanted, " << int(*differs.second) << " shown";
            // Later frames are drawn over this one and would mostly repeat the same difference, so
            // the first is enough.
            return;
        }
        EXPECT_EQ(gif.frames[i].delay_cs, expected[i].delay_cs) << "frame " << i;
    }
}

// ---- The time-lapse fed with made-up screens ----

struct Paint {
    long pass;
    PixelRect rect;
    std::uint8_t colour;
};

void paint(Framebuffer& framebuffer, const PixelRect& rect, std::uint8_t colour) {
    Display(framebuffer).fill_box(rect.left, rect.top, rect.right, rect.bottom, colour);
}

// Shows a screen after every pass, painted as told just before the pass count it names.
std::string lapse_file(const std::vector<Paint>& paints, long end, TimelapseOptions options = {}) {
    Timelapse timelapse(options);
    Framebuffer framebuffer;
    std::size_t next = 0;
    for (long pass = 0; pass < end; ++pass) {
        // Several paints may name the same pass. All are drawn before the screen is shown, so they
        // arrive as one change.
        for (; next < paints.size() && paints[next].pass == pass; ++next)
            paint(framebuffer, paints[next].rect, paints[next].colour);
        timelapse.show(framebuffer, pass);
    }
    // Paints at pass end or later are never shown; they reach the time-lapse through the
    // framebuffer given to finish, like a change made once the passes are over.
    for (; next < paints.size(); ++next)
        paint(framebuffer, paints[next].rect, paints[next].colour);
    return timelapse.finish(end, framebuffer);
}

DecodedGif lapse(const std::vector<Paint>& paints, long end, TimelapseOptions options = {}) {
    return decode_gif(lapse_file(paints, end, options));
}

constexpr PixelRect box{100, 50, 102, 51};
constexpr PixelRect other_box{300, 200, 309, 203};
// Painted to stand for the clock moving on.
constexpr PixelRect clock_digit{clock_cells.left + 56, clock_cells.top + 2, clock_cells.left + 62,
                                clock_cells.top + 13};

// One run and the frames it must give. The delays in frames leave out the hold, which the test
// adds from hold_cs.
struct FramesCase {
    const char* what;
    std::vector<Paint> paints;
    long end;
    int speed;
    std::vector<std::pair<PixelRect, int>> frames; // rectangle and delay
    // Of the last frame, held; none when nothing changed after the last look: then the frame
    // before is held longer.
    std::optional<PixelRect> last = std::nullopt;
    int hold_cs = 200;
};

TEST(Timelapse, FramesCoverWhatChangedAndLastAsLongAsItStood) {
    const PixelRect whole = screen_rect;
    const PixelRect digit = clock_digit;
    // At 500 passes a second and speed 1, a pass count over 5 is the time in cs. A change before
    // pass 25 is seen at pass 30, so the first frame lasts 6 cs and the second the other 14 of 20.
    // At speed 5 frame times are 50 passes apart: the same change is seen at pass 50, again 2 cs
    // in. Ending at pass 107 gives 21.4 cs, rounded to 21, so 6 and 15. In the long clock case the
    // next frame must span both the box and the digit, because the digit's changes went undrawn
    // until then.
    const std::vector<FramesCase> cases = {
        {"nothing changes", {}, 100, 1, {{whole, 20}}},
        {"a change is seen at the next frame time", {{25, box, 4}}, 100, 1, {{whole, 6}, {box, 14}}},
        {"changes between frame times are one frame",
         {{1, box, 4}, {5, other_box, 2}},
         100,
         1,
         {{whole, 2}, {{100, 50, 309, 203}, 18}}},
        {"a change undone before it is seen is not shown", {{12, box, 4}, {15, box, 0}}, 100, 1, {{whole, 20}}},
        {"the end rounds to the nearest hundredth", {{25, box, 4}}, 107, 1, {{whole, 6}, {box, 15}}},
        {"faster, frame times are further apart", {{25, box, 4}}, 500, 5, {{whole, 2}, {box, 18}}},
        {"a stretch of more than 1 s without change lasts 1 s",
         {{10, box, 4}, {3010, other_box, 4}},
         3100,
         1,
         {{whole, 2}, {box, 100}, {other_box, 18}}},
        {"the clock alone changing, for a short time, is shown",
         {{100, digit, 15}, {200, digit, 7}},
         300,
         1,
         {{whole, 20}, {digit, 20}, {digit, 20}}},
        {"the clock alone changing, for long, is one frame of 1 s; the clock then jumps",
         {{10, box, 4}, {500, digit, 15}, {1000, digit, 7}, {1500, digit, 3}, {3000, other_box, 4}},
         3100,
         1,
         {{whole, 2}, {box, 100}, {{other_box.left, clock_digit.top, clock_digit.right, other_box.bottom}, 20}}},
        {"at the end, a long stretch lasts 1 s too", {{10, box, 4}}, 5000, 1, {{whole, 2}, {box, 100}}},
        {"a change after the last look is in the last frame", {{99, box, 4}}, 100, 1, {{whole, 20}}, box},
        {"so is one at the very end, when the run has left its last pass", {{100, box, 4}}, 100, 1, {{whole, 20}}, box},
        {"the clock too, after a long stretch",
         {{10, box, 4}, {3050, digit, 15}},
         3100,
         1,
         {{whole, 2}, {box, 100}},
         digit},
        {"a hold of its own", {{10, box, 4}}, 100, 1, {{whole, 2}, {box, 18}}, std::nullopt, 450},
        {"a hold of nothing", {{10, box, 4}}, 100, 1, {{whole, 2}, {box, 18}}, std::nullopt, 0},
        {"a last frame of its own lasts at least a frame's time", {{99, box, 4}}, 100, 1, {{whole, 20}}, box, 0},
    };
    for (const FramesCase& c : cases) {
        SCOPED_TRACE(c.what);
        TimelapseOptions options;
        options.speed = c.speed;
        options.hold_cs = c.hold_cs;
        const DecodedGif gif = lapse(c.paints, c.end, options);
        // A copy, because the hold still has to go in: as a frame of its own when something
        // changed after the last look, at least 2 cs long, or else on top of the last frame's
        // delay.
        std::vector<std::pair<PixelRect, int>> frames = c.frames;
        if (c.last)
            frames.emplace_back(*c.last, std::max(c.hold_cs, 2));
        else
            frames.back().second += c.hold_cs;
        // Checked before the loop, which indexes both lists by the same number.
        ASSERT_EQ(gif.frames.size(), frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const PixelRect& want = frames[i].first;
            const PixelRect& got = gif.frames[i].rect;
            EXPECT_TRUE(got.left == want.left && got.top == want.top && got.right == want.right &&
                        got.bottom == want.bottom)
                << "frame " << i << ": " << got.left << "," << got.top << " to " << got.right << "," << got.bottom;
            EXPECT_EQ(gif.frames[i].delay_cs, frames[i].second) << "frame " << i;
        }
    }
}

TEST(Timelapse, OneGlobalPaletteOfTheScreenColoursFramesStayInPlaceAndItLoops) {
    const DecodedGif gif = lapse({{25, box, 4}, {60, other_box, 9}}, 100);
    EXPECT_EQ(gif.version, "GIF89a");
    EXPECT_EQ(gif.width, 640);
    EXPECT_EQ(gif.height, 480);
    EXPECT_EQ(gif.palette_bits, 4);
    ASSERT_EQ(gif.palette.size(), 16u);
    // With 16 entries in the palette, finding each of the 16 colours exactly once means that it
    // holds them and nothing else, in whatever order.
    for (int c = 0; c < 16; ++c) {
        const Rgb want = screen_rgb(c);
        EXPECT_EQ(std::count_if(gif.palette.begin(), gif.palette.end(),
                                [&](const Rgb& entry) {
                                    return entry.red == want.red && entry.green == want.green &&
                                           entry.blue == want.blue;
                                }),
                  1)
            << c;
    }
    EXPECT_TRUE(gif.loops_forever);
    // The whole screen and the two changes, seen at passes 30 and 60. Nothing changes after that,
    // so the hold adds no fourth frame.
    ASSERT_EQ(gif.frames.size(), 3u);
    for (const GifFrame& frame : gif.frames) {
        EXPECT_EQ(frame.disposal, DISPOSE_DO_NOT);
        EXPECT_FALSE(frame.own_palette);
    }
}

// White first in the palette and black next (the pointer's position in the status panel, and
// the canvas): a frame of those, one more colour and the transparent index codes with 2 bits.
TEST(Timelapse, FramesAreCodedWithTheFewestBitsTheirPaletteIndicesNeed) {
    // Changes at passes 25, 45 and 65 are seen at 30, 50 and 70, so with the opening screen there
    // are four images.
    const std::string file = lapse_file({{25, box, 15}, {45, other_box, 1}, {65, box, 9}}, 100);
    std::vector<int> bits;
    for (const ImageCode& image : image_codes(file))
        bits.push_back(image.code_bits);
    // The opening screen is one colour, yet its code starts at 2 bits too, the least a GIF has.
    EXPECT_EQ(bits, (std::vector<int>{2, 2, 2, 4}));
    // Decoding as well shows that the images with the smaller code sizes can still be read.
    EXPECT_EQ(decode_gif(file).frames.size(), 4u);
}

// The length of code worked out beforehand is the length giflib writes, for frames of runs and
// noise of every code size, up to a whole screen, whose coder clears its table more than once.
TEST(Timelapse, TheCodeLengthWorkedOutIsWhatGiflibWrites) {
    Random random;
    // A whole number from 0 to n - 1, given that random_unit stays below 1.
    const auto below = [&](int n) { return static_cast<int>(random.random_unit() * static_cast<float>(n)); };
    // One object measures all the frames, large and small, so anything carried over from one call
    // to the next would show up as a wrong length.
    GifCodeLength length;
    // The sizes go up to 4 bits, enough for the 16 screen colours. The rectangles go from a single
    // pixel to the whole screen.
    for (const int code_bits : {2, 3, 4})
        for (const PixelRect& rect : {PixelRect{0, 0, 0, 0}, PixelRect{3, 5, 40, 30}, screen_rect}) {
            SCOPED_TRACE(std::to_string(code_bits) + " bits, " + std::to_string(rect.width()) + " wide");
            AnimatedGif gif(screen_width, screen_height);
            std::vector<long> worked_out;
            for (int frame = 0; frame < 4; ++frame) {
                std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rect.width() * rect.height()));
                for (std::size_t i = 0; i < pixels.size();) {
                    const auto colour = static_cast<std::uint8_t>(below(1 << code_bits));
                    // About one run in three is long, with a limit that grows by frame: 1 or 2
                    // pixels in frame 0, up to 902 in frame 3. The rest are single pixels, so
                    // early frames are mostly noise and later ones have long repeats.
                    const std::size_t run = below(3) == 0 ? static_cast<std::size_t>(below(frame * 300 + 2)) + 1 : 1;
                    // The last run is cut off at the end of the picture.
                    for (std::size_t end = std::min(pixels.size(), i + run); i < end; ++i)
                        pixels[i] = colour;
                }
                worked_out.push_back(length.bytes(pixels.data(), pixels.size(), code_bits));
                // Given up on only once sure to be longer than allowed.
                EXPECT_EQ(length.bytes(pixels.data(), pixels.size(), code_bits, worked_out.back()), worked_out.back());
                // With a limit one below the true length, the result need not be exact, just over
                // the limit.
                EXPECT_GT(length.bytes(pixels.data(), pixels.size(), code_bits, worked_out.back() - 1),
                          worked_out.back() - 1);
                gif.add_frame(rect, pixels.data(), 2, -1, code_bits);
            }
            std::vector<long> written;
            // The file is read once all four frames are in. Its images stand in the order they
            // were added, so the two lists match up by position.
            for (const ImageCode& image : image_codes(gif.finish()))
                written.push_back(image.bytes);
            EXPECT_EQ(worked_out, written);
        }
}

TEST(Timelapse, TheCanvasAloneShowsOnlyTheCanvasInItsOwnCoordinates) {
    TimelapseOptions options;
    options.canvas_only = true;
    const PixelRect in_canvas{60, 30, 64, 33};
    // The first and last paints fall outside the canvas and must give no frame, so two frames are
    // left of what would be four.
    const DecodedGif gif = lapse({{25, other_box, 4}, {55, in_canvas, 9}, {75, clock_digit, 15}}, 100, options);
    EXPECT_EQ(gif.width, 201);
    EXPECT_EQ(gif.height, 201);
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(gif.frames[0].delay_cs, 12);
    const PixelRect& rect = gif.frames[1].rect;
    // The same box in the canvas's own coordinates: 60, 30 on the screen becomes 10, 10, as the
    // canvas starts at 50, 20.
    EXPECT_TRUE(rect.left == 10 && rect.top == 10 && rect.right == 14 && rect.bottom == 13);
    // Seen at pass 60, which is 12 cs, the box stands for the remaining 8 of 20 cs and then the
    // hold.
    EXPECT_EQ(gif.frames[1].delay_cs, 8 + 200);
}

// Random boxes at random passes, in the clock's cells too and with idle stretches between:
// every frame, composed, is the screen at its frame time.
TEST(Timelapse, ComposedFramesAreTheScreensAtTheirFrameTimes) {
    for (const bool canvas : {false, true}) {
        for (const int speed : {1, 3}) {
            SCOPED_TRACE(std::string(canvas ? "canvas" : "screen") + ", speed " + std::to_string(speed));
            TimelapseOptions options;
            options.speed = speed;
            options.canvas_only = canvas;
            const PixelRect area = canvas ? canvas_rect : screen_rect;
            Timelapse timelapse(options);
            Framebuffer framebuffer;
            Random random;
            const auto below = [&](int n) { return static_cast<int>(random.random_unit() * static_cast<float>(n)); };
            std::vector<Screen> sampled;
            const long end = 20000;
            // The passes from one frame time to the next. They grow with the speed, so that frames
            // stay 2 cs apart in the result.
            const long tick = 10L * speed;
            long quiet_until = 0;
            for (long pass = 0; pass < end; ++pass) {
                if (pass >= quiet_until) {
                    // Roughly one busy pass in 400 starts a stretch of up to 1999 passes with no
                    // random paint, long enough to be collapsed at speed 1, where 1 s is 500
                    // passes.
                    if (below(400) == 0) quiet_until = pass + below(2000);
                    const int kind = below(20);
                    if (kind == 0) {
                        paint(framebuffer, clock_digit, static_cast<std::uint8_t>(below(16)));
                    } else if (kind < 4) {
                        const int x = below(600), y = below(440);
                        // The largest corner is 599 + 39 = 638 across and 439 + 39 = 478 down, so
                        // the box stays on the 640 by 480 screen.
                        paint(framebuffer, {x, y, x + below(40), y + below(40)}, static_cast<std::uint8_t>(below(16)));
                    }
                }
                // Runs in the quiet stretches too, so that they contain changes of the clock
                // alone.
                if (pass % 500 == 0) paint(framebuffer, clock_digit, static_cast<std::uint8_t>(pass / 500 % 16));
                // Sampled after the painting and just before show, so the sample is the very
                // screen the time-lapse is given at that frame time.
                if (pass % tick == 0) sampled.push_back(area_of(framebuffer, area));
                timelapse.show(framebuffer, pass);
            }
            const DecodedGif gif = decode_gif(timelapse.finish(end, framebuffer));
            const std::optional<PixelRect> cells = canvas ? std::nullopt : std::optional<PixelRect>(clock_cells);
            // 20000 passes give 4000 cs at speed 1 and 1333.3 at speed 3. Dropping the fraction
            // agrees with rounding to the nearest here; another end might need real rounding.
            const int end_cs = static_cast<int>(end * 100 / (500 * speed));
            expect_frames(gif, sampled, expected_frames(sampled, area.width(), cells, end_cs),
                          area_of(framebuffer, area));
        }
    }
}

// A host that shows the screen only after runs of passes: a frame time it skipped over sees
// the first screen shown after it.
TEST(Timelapse, AFrameTimeSkippedOverSeesTheNextScreenShown) {
    Timelapse timelapse({});
    Framebuffer framebuffer;
    timelapse.show(framebuffer, 0);
    paint(framebuffer, box, 4);
    timelapse.show(framebuffer, 35);
    paint(framebuffer, other_box, 4);
    timelapse.show(framebuffer, 90);
    const DecodedGif gif = decode_gif(timelapse.finish(100, framebuffer));
    ASSERT_EQ(gif.frames.size(), 3u);
    // Frame time 10 sees the screen shown at pass 35, so the first frame ends at 2 cs. The next
    // one to come is 40, which sees the screen of pass 90, so the second lasts from 2 to 8 cs. The
    // third fills up the 20 cs and takes the hold.
    EXPECT_EQ(gif.frames[0].delay_cs, 2);
    EXPECT_EQ(gif.frames[1].rect.left, box.left);
    EXPECT_EQ(gif.frames[1].delay_cs, 6);
    EXPECT_EQ(gif.frames[2].rect.left, other_box.left);
    EXPECT_EQ(gif.frames[2].delay_cs, 12 + 200);
}

TEST(Timelapse, AFrameOutsideItsPictureIsRefused) {
    std::vector<std::uint8_t> pixels(10 * 10);
    // One rectangle sticks out on the right, as 204 is over the last column, 200. One starts left
    // of the picture, and one is empty, with its right side before its left.
    for (const PixelRect& rect : {PixelRect{195, 0, 204, 9}, PixelRect{-1, 0, 8, 9}, PixelRect{5, 5, 4, 4}}) {
        AnimatedGif gif(201, 201);
        gif.add_frame({0, 0, 9, 9}, pixels.data(), 2);
        gif.add_frame(rect, pixels.data(), 2);
        // A good frame after the bad one: it must not be added, and the first error must stay.
        gif.add_frame({0, 0, 9, 9}, pixels.data(), 2);
        EXPECT_EQ(gif.error(), "a GIF frame outside its picture") << rect.left << "," << rect.top;
        EXPECT_EQ(gif.frames(), 1) << "nothing is made after the error";
        EXPECT_EQ(gif.finish(), "");
    }
    // The same good frame by itself is accepted, so the refusals above come from the rectangles.
    AnimatedGif gif(201, 201);
    gif.add_frame({0, 0, 9, 9}, pixels.data(), 2);
    EXPECT_FALSE(gif.error());
    EXPECT_EQ(decode_gif(gif.finish()).frames.size(), 1u);
}

// Painting lasts its time over the speed; a pause (no button down, no input) lasts that or 1 s,
// whichever is shorter.
TEST(Timelapse, TheDefaultSpeedMakesAtMostThirtySecondsAPauseCountingItsSecond) {
    // 15000 passes at 500 a second are exactly 30 s and stay at speed 1, while one more pass needs
    // speed 2. 45000 are 90 s and need 3. At 100 a second 3001 passes are 30.01 s, so the rate
    // counts as well as the passes.
    const struct {
        const char* script;
        int pass_rate;
        int speed;
    } cases[] = {
        {"", 500, 1},
        {"down\npass 15000\n", 500, 1},
        {"down\npass 15001\n", 500, 2},
        {"down\npass 45000\n", 500, 3},
        {"down\npass 3001\n", 100, 2},
        {"down\npass 9999\nup\npass 50000\n", 500, 1},                      // 20 s, then a pause of 100 s: 21 s
        {"down\npass 9999\nup\nidle 100 500\n", 500, 1},                    // the pause as an idle line
        {"down\npass 14000\nup\npass 1000\nmove 1 1\npass 1000\n", 500, 2}, // 28 s and two pauses of 2 s
        {"down\npass 14000\nup\npass 250\nmove 1 1\npass 250\n", 500, 1},   // 28 s and two of 0.5 s
    };
    for (const auto& c : cases)
        EXPECT_EQ(default_timelapse_speed(pace_of(testing::script_commands(c.script)), c.pass_rate), c.speed)
            << c.script << " at " << c.pass_rate;
}

// ---- Whole runs: the time-lapse of a script against the headless host's screenshots ----

// The script with each idle stretch spelt out, a second at a time: the clock moved on, then
// that second's passes.
std::vector<ScriptCommand> without_idle(const std::vector<ScriptCommand>& commands) {
    std::vector<ScriptCommand> out;
    int clock = 0;
    for (const ScriptCommand& command : commands) {
        // Follows the clock that the script sets, since an idle stretch counts on from it. Until
        // one is set it counts from 0.
        if (command.kind == ScriptCommand::Kind::clock) clock = command.count;
        if (command.kind != ScriptCommand::Kind::idle) {
            out.push_back(command);
            continue;
        }
        for (int second = 0; second < command.count; ++second) {
            ScriptCommand tick;
            tick.kind = ScriptCommand::Kind::clock;
            // Wraps at midnight: three idle seconds from 86399 set the clock to 0, 1 and 2.
            tick.count = clock = (clock + 1) % 86400;
            ScriptCommand passes;
            passes.kind = ScriptCommand::Kind::pass;
            passes.count = command.each;
            out.push_back(tick);
            out.push_back(passes);
        }
    }
    return out;
}

// The script with a shot at each of the pass counts, taken where the host asks for the next
// pass with that many done.
std::vector<ScriptCommand> with_shots(std::vector<ScriptCommand> commands, long every, const TempFolder& folder,
                                      std::vector<std::string>& shots) {
    std::vector<ScriptCommand> out;
    // Passes handed out by the commands already in out. next, the pass count of the next shot,
    // never falls behind it.
    long granted = 0;
    long next = 0;
    const auto shot = [&] {
        ScriptCommand command;
        command.kind = ScriptCommand::Kind::shot;
        command.text = folder.path("shot-" + std::to_string(next) + ".png");
        shots.push_back(command.text);
        out.push_back(command);
        next += every;
    };
    for (ScriptCommand& command : commands) {
        if (command.kind != ScriptCommand::Kind::pass) {
            out.push_back(std::move(command));
            continue;
        }
        long left = command.count;
        // With a shot every 10 and the commands pass 5 and pass 8, the first shot comes before
        // everything and the second command becomes pass 5, a shot and pass 3. A shot due just
        // where a command ends waits for the next pass command.
        while (next >= granted && next < granted + left) {
            const long before = next - granted;
            // A shot due right at the start of the command needs no part before it, so no pass
            // command with a count of 0 is made.
            if (before > 0) {
                ScriptCommand part = command;
                part.count = static_cast<int>(before);
                out.push_back(part);
                granted += before;
                left -= before;
            }
            shot();
        }
        // What is left after the last shot goes out as the original command with its count cut
        // down.
        command.count = static_cast<int>(left);
        granted += left;
        out.push_back(std::move(command));
    }
    return out;
}

// A fill four passes before the exit offer, after the screen was last looked at (at speed 1000
// only the start is): the last frame is the finished picture all the same, held.
TEST(Timelapse, TheLastFrameIsTheFinishedPictureHeld) {
    const std::string script = "pass 5\n"
                               "move 310 250\ndown\npass\nup\n"         // the ring
                               "move 160 130\ndown\npass\nup\npass 3\n" // drawn at pass 6
                               "move 320 218\ndown\npass\nup\npass 9\n" // the fill tool
                               "move 160 130\ndown\npass\nup\npass 3\n" // the fill at pass 20 of 25
                               "key esc\npass\ntype n\nkey enter\nkey space\n";
    ScriptFeed feed(testing::script_commands(script));
    const std::unique_ptr<ravelpix::Run> replayed = replay_run(feed, std::nullopt);
    ASSERT_EQ(run_on_script(*replayed, feed).kind, ScriptRunEnd::Kind::ended);
    // The picture to compare with comes from a plain replay of the same script, without any
    // time-lapse.
    const Picture finished = replayed->canvas_as_left();
    TempFolder folder;
    write_file(folder.path("fill.script"), script);
    // At speed 1000 frame times are 10000 passes apart, so this short run has just the one at its
    // start and the fill can appear in the last frame alone.
    for (const int speed : {1, 1000})
        for (const bool canvas : {false, true}) {
            SCOPED_TRACE("speed " + std::to_string(speed) + (canvas ? ", the canvas" : ", the screen"));
            TimelapseRequest request;
            request.output = folder.path("fill.gif");
            request.script = folder.path("fill.script");
            request.speed = speed;
            request.canvas_only = canvas;
            ASSERT_EQ(run_timelapse(request, std::nullopt), 0);
            const DecodedGif gif = decode_gif(read_file(request.output));
            ASSERT_GE(gif.frames.size(), 2u);
            const GifFrame& last = gif.frames.back();
            EXPECT_EQ(last.delay_cs, 200);
            // In a time-lapse of the canvas the picture starts at 0, 0; in one of the screen it
            // has to be cut out at the canvas's place.
            const PixelRect& at = canvas ? PixelRect{0, 0, 200, 200} : canvas_rect;
            Picture shown;
            for (int y = 0; y < image_size; ++y)
                for (int x = 0; x < image_size; ++x)
                    shown.pixels[static_cast<std::size_t>(y * image_size + x)] =
                        last.composed[static_cast<std::size_t>((at.top + y) * gif.width + at.left + x)];
            EXPECT_EQ(shown, finished);
        }
}

// With no speed given, the test expects the default worked out from the script's pace.
struct WholeRunCase {
    const char* script;
    std::optional<int> speed;
    bool canvas;
    const char* name;
};

// gtest finds this by the argument's namespace, so it must stay in the namespace of WholeRunCase.
// It makes failures show the case's name.
void PrintTo(const WholeRunCase& c, std::ostream* out) {
    *out << c.name;
}

class TimelapseRun : public ::testing::TestWithParam<WholeRunCase> {};

// Runs the script twice: once through run_timelapse, and once replayed with a screenshot at each
// frame time. The decoded file must match what expected_frames makes of those shots.
TEST_P(TimelapseRun, EveryFrameIsTheScreenshotAtItsPass) {
    const WholeRunCase& c = GetParam();
    const std::string script = std::string(RAVELPIX_TEST_SCRIPTS) + "/" + c.script;
    TempFolder folder;
    const auto previous = std::filesystem::current_path();
    // Files that the script saves under relative names land in the temporary folder, in both runs.
    std::filesystem::current_path(folder.root());

    const std::vector<ScriptCommand> commands = testing::script_commands(read_file(script));
    // The speed the time-lapse should pick for itself when none is asked for. The shots must be
    // spaced by the same speed to fall on its frame times.
    const int speed = c.speed ? *c.speed : default_timelapse_speed(pace_of(commands), 500);

    TimelapseRequest request;
    request.output = folder.path("lapse.gif");
    request.script = script;
    request.speed = c.speed;
    request.canvas_only = c.canvas;
    ASSERT_EQ(run_timelapse(request, std::nullopt), 0);
    const DecodedGif gif = decode_gif(read_file(request.output));

    std::vector<std::string> shots;
    // The feed fills shots with the paths while it is being built; the files themselves appear as
    // the run below reaches them.
    ScriptFeed feed(with_shots(without_idle(commands), 10L * speed, folder, shots));
    const std::unique_ptr<ravelpix::Run> run = replay_run(feed, std::nullopt);
    ASSERT_EQ(run_on_script(*run, feed).kind, ScriptRunEnd::Kind::ended);
    const long passes = run->program.passes_run();
    std::filesystem::current_path(previous);

    const PixelRect area = c.canvas ? canvas_rect : screen_rect;
    std::vector<Screen> sampled;
    // The shots at pass counts the run reached before its last pass; later ones stood for no time.
    for (std::size_t i = 0; i < shots.size() && static_cast<long>(i) * 10 * speed < passes; ++i)
        sampled.push_back(shot_area(shots[i], area));
    // The passes over 5 * speed, rounded to the nearest: at speed 1, 107 passes give 21900 / 1000
    // = 21, and 108 give 22100 / 1000 = 22.
    const int end_cs = static_cast<int>((passes * 200 + 500 * speed) / (1000 * speed));
    const std::vector<ExpectedFrame> expected =
        expected_frames(sampled, area.width(), c.canvas ? std::nullopt : std::optional<PixelRect>(clock_cells), end_cs);
    EXPECT_EQ(gif.width, area.width());
    EXPECT_EQ(gif.height, area.height());
    // Guards against a run that did next to nothing and would match trivially.
    EXPECT_GT(gif.frames.size(), 5u);
    // Last, the screen as the run's last pass left it, before the exit offer: the finished picture.
    expect_frames(gif, sampled, expected, area_of(run->screen_as_left(), area));
    // Without a stretch over 1 s the frames add up to the recorded time over the speed, then the hold.
    int collapsed = 0;
    for (const ExpectedFrame& frame : expected)
        collapsed += frame.delay_cs == 100;
    if (collapsed == 0) {
        // A last change raised to the shortest delay of 2 cs can make the sum a little longer than
        // the run, hence the tolerance.
        EXPECT_NEAR(gif.total_cs(), end_cs + 200, 2);
    }
    // The default speed keeps a script to 30 s, or 3000 cs, before the hold. The case with a speed
    // of its own has to stay within that as well.
    EXPECT_LE(gif.total_cs(), 3000 + 200);
}

// The lambda makes each case's name part of the test's name, so gtest needs the names to be
// distinct and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Scripts, TimelapseRun,
                         ::testing::Values(WholeRunCase{"all_tools.script", std::nullopt, false, "AllTools"},
                                           WholeRunCase{"all_tools.script", std::nullopt, true, "AllToolsCanvas"},
                                           WholeRunCase{"recorded_session.script", std::nullopt, false, "Recorded"},
                                           WholeRunCase{"recorded_session.script", 3, false, "RecordedSpeed3"},
                                           WholeRunCase{"recorded_session.script", std::nullopt, true,
                                                        "RecordedCanvas"}),
                         [](const ::testing::TestParamInfo<WholeRunCase>& run) { return run.param.name; });

} // namespace
} // namespace ravelpix
