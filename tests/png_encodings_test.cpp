// One picture written by libpng's own writer in every encoding a PNG can have: each must give
// the same image program, with pixels in exact screen colours read as exactly those colours.
#include <gtest/gtest.h>

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/picture_files.hpp"
#include "formats/png_image.hpp"
#include "platform/screen_colours.hpp"
#include "temp_folder.hpp"
#include "test_support.hpp"

namespace ravelpix {
namespace {

// Only the top-left image_size by image_size pixels are compared. At a width of 240 the rows
// packed at 1, 2 and 4 bits a pixel end on a whole byte: 30, 60 and 120 bytes.
constexpr int width = 240;
constexpr int height = 230;

// One of libpng's colour types with its bits per sample, or per index for a palette. The pair must
// be one that PNG allows, or png_set_IHDR raises an error and write_png returns false.
struct Encoding {
    int colour_type;
    int bit_depth;
};

// The colour information written beside the pixels. Whichever is chosen, the pixels must be read
// unchanged. The test puts the value's number in the file name, so a failure names its chunk.
enum class ColourChunk { none, gamma_linear, gamma_srgb, srgb, chrm, iccp };

// The colours a picture of this encoding can hold: greys for grey files, as many as the
// palette has room for.
std::vector<int> colours_for(Encoding e) {
    // libpng's palette type has the colour bit set too, so a palette file is not taken for a grey
    // one here.
    const bool grey = !(e.colour_type & PNG_COLOR_MASK_COLOR);
    // Colours 0, 8, 7 and 15 have the grey levels 0, 85, 170 and 255, which are exactly the four
    // levels of a 2-bit sample. One bit has room for black and white alone.
    if (grey) return e.bit_depth == 1 ? std::vector<int>{0, 15} : std::vector<int>{0, 8, 7, 15};
    // A palette index of 1 bit can name two entries and one of 2 bits four. From 4 bits on, all
    // sixteen colours fit.
    if (e.colour_type == PNG_COLOR_TYPE_PALETTE && e.bit_depth < 4)
        return e.bit_depth == 1 ? std::vector<int>{4, 14} : std::vector<int>{1, 4, 10, 13};
    std::vector<int> all;
    for (int c = 0; c < 16; ++c)
        all.push_back(c);
    return all;
}

// Blocks 7 pixels wide and 5 high, so that colour changes fall inside packed bytes as well as
// between them. With sixteen colours, x = 20 and y = 12 give 2 + 2 * 3 = 8. Both the PNG writer
// and the expected picture use this, so they agree on each pixel.
int colour_at(const std::vector<int>& colours, int x, int y) {
    return colours[static_cast<std::size_t>((x / 7 + y / 5 * 3) % static_cast<int>(colours.size()))];
}

// A minimal ICC profile header that libpng takes: 132 bytes, no tags.
std::vector<png_byte> small_profile(bool grey) {
    std::vector<png_byte> profile(132, 0);
    // The profile's length is a big-endian number in its first four bytes, so 132 fits in the last
    // of them. It must equal the length given to png_set_iCCP.
    profile[3] = 132;
    // The profile's colour space has to match the image's kind, as libpng checks it against the
    // colour type. A palette image counts as RGB.
    const char* space = grey ? "GRAY" : "RGB ";
    std::memcpy(&profile[12], "mntr", 4);
    std::memcpy(&profile[16], space, 4);
    std::memcpy(&profile[20], "XYZ ", 4);
    std::memcpy(&profile[36], "acsp", 4);
    profile[8] = 2; // version 2
    // The D50 illuminant.
    const png_byte d50[12] = {0x00, 0x00, 0xF6, 0xD6, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xD3, 0x2D};
    std::memcpy(&profile[68], d50, 12);
    return profile;
}

// Packs the samples into bytes itself and asks libpng for no conversion, so the file holds just
// the encoding named. Returns false if the file can't be opened or libpng reports an error.
bool write_png(const std::string& path, Encoding e, bool interlaced, ColourChunk chunk, bool with_trns) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const std::vector<int> colours = colours_for(e);
    const bool grey = !(e.colour_type & PNG_COLOR_MASK_COLOR);
    const bool alpha = e.colour_type & PNG_COLOR_MASK_ALPHA;
    // Samples per pixel: one index for a palette, otherwise one grey or three colours, plus one
    // for alpha. RGBA at 16 bits makes 4 * 2 = 8 bytes a pixel.
    const int channels = e.colour_type == PNG_COLOR_TYPE_PALETTE ? 1 : (grey ? 1 : 3) + (alpha ? 1 : 0);
    const int bytes = e.bit_depth == 16 ? 2 : 1;
    // The rows must start as zeros, because pixels under 8 bits are ORed into their bytes. They
    // are sized for at least a whole byte per sample, so packed rows leave their tail unused.
    std::vector<std::vector<png_byte>> rows(height, std::vector<png_byte>(width * channels * bytes + 8, 0));
    const std::vector<png_byte> profile = small_profile(grey);
    // libpng reports an error by jumping back to this point with a non-zero value. It is set
    // before the calls that write, so a failure there frees the writer and closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    // The header goes first, as libpng consults its colour type when the palette and the
    // transparency are set.
    png_set_IHDR(png, info, width, height, e.bit_depth, e.colour_type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (e.colour_type == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette;
        // Palette entries keep the order of the list, so a colour's place in the list is also its
        // index in the pixel data.
        for (const int c : colours)
            palette.push_back({screen_rgb(c).red, screen_rgb(c).green, screen_rgb(c).blue});
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        if (with_trns) {
            // Opaque everywhere the picture uses: the same pixels.
            std::vector<png_byte> opaque(palette.size(), 255);
            png_set_tRNS(png, info, opaque.data(), static_cast<int>(opaque.size()), nullptr);
        }
    }
    switch (chunk) {
    case ColourChunk::none:
        break;
    case ColourChunk::gamma_linear:
        // A reader that applied this gamma for a 2.2 screen would turn the level 85 into about
        // 155, and the pixel would land on another colour.
        png_set_gAMA(png, info, 1.0);
        break;
    case ColourChunk::gamma_srgb:
        png_set_gAMA(png, info, 1 / 2.2);
        break;
    case ColourChunk::srgb:
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
        break;
    case ColourChunk::chrm:
        // The white point, then red, green and blue as x, y pairs: the values of sRGB itself.
        png_set_cHRM(png, info, 0.3127, 0.329, 0.64, 0.33, 0.3, 0.6, 0.15, 0.06);
        break;
    case ColourChunk::iccp:
        png_set_iCCP(png, info, "small", 0, profile.data(), static_cast<png_uint_32>(profile.size()));
        break;
    }
    // Writes the chunks that stand before the pixel data, so the palette, transparency and colour
    // information must all be set by now.
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        std::vector<png_byte>& row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < width; ++x) {
            const int colour = colour_at(colours, x, y);
            const Rgb rgb = screen_rgb(colour);
            unsigned samples[4] = {rgb.red, rgb.green, rgb.blue, 255};
            int count = 0;
            if (e.colour_type == PNG_COLOR_TYPE_PALETTE) {
                int index = 0;
                // The search needs no end check: colour_at picks its colour from this same list.
                while (colours[static_cast<std::size_t>(index)] != colour)
                    ++index;
                const int per_byte = 8 / e.bit_depth;
                // The leftmost pixel takes the highest bits. At 2 bits, x = 5 is the second pixel
                // of byte 1, so its shift is 8 - 2 * 2 = 4. At 8 bits the shift is 0.
                const int shift = 8 - e.bit_depth * (x % per_byte + 1);
                row[static_cast<std::size_t>(x / per_byte)] |= static_cast<png_byte>(index << shift);
                continue;
            }
            if (grey) {
                // In a grey file the second sample is the opacity, so it replaces the green value.
                samples[1] = alpha ? 255 : 0;
                count = alpha ? 2 : 1;
                if (e.bit_depth < 8) {
                    // Exact for the greys in use: at 2 bits 85 becomes 85 * 3 / 255 = 1, and at 4
                    // bits 85 * 15 / 255 = 5.
                    const unsigned level = rgb.red * ((1u << e.bit_depth) - 1) / 255;
                    const int per_byte = 8 / e.bit_depth;
                    const int shift = 8 - e.bit_depth * (x % per_byte + 1);
                    row[static_cast<std::size_t>(x / per_byte)] |= static_cast<png_byte>(level << shift);
                    continue;
                }
            } else {
                count = alpha ? 4 : 3;
            }
            for (int s = 0; s < count; ++s) {
                const std::size_t at = static_cast<std::size_t>((x * channels + s) * bytes);
                if (bytes == 2) {
                    // Multiplying by 257 repeats the byte, so 170 becomes 0xAAAA and comes back as
                    // exactly 170 at 8 bits. PNG stores the high byte first.
                    const unsigned wide = samples[s] * 257;
                    row[at] = static_cast<png_byte>(wide >> 8);
                    row[at + 1] = static_cast<png_byte>(wide & 255);
                } else {
                    row[at] = static_cast<png_byte>(samples[s]);
                }
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    // Given all rows at once, libpng makes the interlace passes itself, so the same rows serve
    // both layouts.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

TEST(PngEncodings, EveryEncodingOfOnePictureGivesTheSameImageProgram) {
    testing::TempFolder folder;
    const Encoding encodings[] = {
        {PNG_COLOR_TYPE_GRAY, 1},        {PNG_COLOR_TYPE_GRAY, 2},      {PNG_COLOR_TYPE_GRAY, 4},
        {PNG_COLOR_TYPE_GRAY, 8},        {PNG_COLOR_TYPE_GRAY, 16},     {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 16}, {PNG_COLOR_TYPE_PALETTE, 1},   {PNG_COLOR_TYPE_PALETTE, 2},
        {PNG_COLOR_TYPE_PALETTE, 4},     {PNG_COLOR_TYPE_PALETTE, 8},   {PNG_COLOR_TYPE_RGB, 8},
        {PNG_COLOR_TYPE_RGB, 16},        {PNG_COLOR_TYPE_RGB_ALPHA, 8}, {PNG_COLOR_TYPE_RGB_ALPHA, 16},
    };
    const ColourChunk chunks[] = {ColourChunk::none, ColourChunk::gamma_linear, ColourChunk::gamma_srgb,
                                  ColourChunk::srgb, ColourChunk::chrm,         ColourChunk::iccp};
    int files = 0;
    for (const Encoding& e : encodings) {
        const std::vector<int> colours = colours_for(e);
        Picture expected;
        for (int y = 0; y < image_size; ++y)
            for (int x = 0; x < image_size; ++x)
                expected.at(x, y) = static_cast<std::uint8_t>(colour_at(colours, x, y));
        ASSERT_FALSE(write_picture_program(expected, folder.path("expected.bas"), SaveVariant::exit_save));
        const std::string expected_program = testing::read_file(folder.path("expected.bas"));
        for (const bool interlaced : {false, true})
            for (const ColourChunk chunk : chunks)
                for (const bool trns : {false, true}) {
                    // Transparency is tried as a separate chunk for palettes alone; PNG forbids it
                    // beside an alpha channel.
                    if (trns && e.colour_type != PNG_COLOR_TYPE_PALETTE) continue;
                    const std::string name = "type" + std::to_string(e.colour_type) + "-depth" +
                                             std::to_string(e.bit_depth) + (interlaced ? "-interlaced" : "") +
                                             "-chunk" + std::to_string(static_cast<int>(chunk)) + (trns ? "-trns" : "");
                    const std::string png = folder.path(name + ".png");
                    ASSERT_TRUE(write_png(png, e, interlaced, chunk, trns)) << name;
                    ++files;
                    const Picture picture = testing::png_picture(png);
                    // Counting the differences gives one failure line per file instead of one per
                    // pixel.
                    int wrong = 0;
                    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
                        wrong += picture.pixels[i] != expected.pixels[i];
                    EXPECT_EQ(wrong, 0) << name;
                    ASSERT_FALSE(write_picture_program(picture, folder.path("got.bas"), SaveVariant::exit_save));
                    EXPECT_EQ(testing::read_file(folder.path("got.bas")), expected_program) << name;
                }
    }
    // 180 files without transparency and 48 palette files with it, 228 in all, so a loop that
    // skipped a combination would be noticed.
    EXPECT_EQ(files, 15 * 2 * 6 + 4 * 2 * 6);
}

TEST(PngEncodings, TransparencyShowsOverBlack) {
    testing::TempFolder folder;
    // White at full, half and no opacity: white, mid grey (the nearest screen colour 7), black.
    std::vector<png_byte> rgba;
    // Three pixels of each opacity. The checks below read the first of the opaque ones, the middle
    // of the half-opaque ones and the last of the clear ones.
    for (const png_byte alpha : {png_byte{255}, png_byte{128}, png_byte{0}})
        for (int i = 0; i < 3; ++i)
            rgba.insert(rgba.end(), {255, 255, 255, alpha});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 9;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, folder.path("alpha.png").c_str(), 0, rgba.data(), 0, nullptr));
    const Picture picture = testing::png_picture(folder.path("alpha.png"));
    EXPECT_EQ(picture.at(0, 0), 15);
    EXPECT_EQ(picture.at(4, 0), 7);
    EXPECT_EQ(picture.at(8, 0), 0);
}

TEST(PngEncodings, SixteenBitSamplesArePutOverBlackBeforeTheyAreRounded) {
    testing::TempFolder folder;
    // Grey 65204 at opacity 32991 of 65535 shows as 127.72 of 255: 128, nearer light grey (170)
    // than dark grey (85). Rounded to 8 bits first (254 at 128), it would show as 127.
    const std::string path = folder.path("grey16.png");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, 1, 1, 16, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_byte row[] = {65204 >> 8, 65204 & 0xff, 32991 >> 8, 32991 & 0xff};
    png_write_row(png, row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the buffered bytes, so it has to succeed before the file is read back.
    ASSERT_EQ(std::fclose(file), 0);
    const RgbImage image = testing::png_image(path);
    EXPECT_EQ(image.rgb, (std::vector<std::uint8_t>{128, 128, 128}));
    // 128 is 42 away from 170 and 43 from 85, so colour 7 wins. At 127 the distances swap and dark
    // grey, 8, would win.
    EXPECT_EQ(testing::png_picture(path).at(0, 0), 7);
}

} // namespace
} // namespace ravelpix
