// Writes the PNG files that the converter's hostile-input test feeds it.
// Usage: png_samples FOLDER
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Opens a libpng writer on path; body writes the header and the rows. libpng's errors jump back
// here (only a full disk would make one in this tool).
bool write_png(const std::string& path, const std::function<void(png_structp, png_infop)>& body) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    body(png, info);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// size x size, one bit a pixel, red and yellow: a checkerboard of 8-pixel squares in the
// top-left 201 x 201 pixels, red everywhere else. Small on the disk, 3.6 GB as RGBA.
bool write_huge(const std::string& path, int size) {
    return write_png(path, [size](png_structp png, png_infop info) {
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 1,
                     PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color palette[2] = {{170, 0, 0}, {255, 255, 85}};
        png_set_PLTE(png, info, palette, 2);
        png_write_info(png, info);
        std::vector<png_byte> row(static_cast<std::size_t>((size + 7) / 8));
        for (int y = 0; y < size; ++y) {
            std::fill(row.begin(), row.end(), png_byte{0});
            if (y < 201)
                for (int x = 0; x < 201; ++x)
                    if ((x / 8 + y / 8) % 2)
                        row[static_cast<std::size_t>(x / 8)] |= static_cast<png_byte>(0x80 >> (x % 8));
            png_write_row(png, row.data());
        }
    });
}

bool write_small(const std::string& path, int width, int height, int interlace) {
    return write_png(path, [=](png_structp png, png_infop info) {
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const int passes = png_set_interlace_handling(png);
        std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x)
                    row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>((x * 7 + y * 13) & 255);
                png_write_row(png, row.data());
            }
    });
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_all(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    if (!write_huge(folder + "/huge.png", 30000)) return 1;
    if (!write_small(folder + "/small.png", 300, 150, PNG_INTERLACE_NONE)) return 1;
    if (!write_small(folder + "/big-interlaced.png", 9000, 9000, PNG_INTERLACE_ADAM7)) return 1;
    const std::string small = read_all(folder + "/small.png");
    write_all(folder + "/truncated.png", small.substr(0, small.size() / 2));
    // A byte of the compressed data changed, and, apart, a byte of a checksum.
    std::string corrupt = small;
    corrupt[corrupt.find("IDAT") + 40] ^= 0x55;
    write_all(folder + "/bad-data.png", corrupt);
    std::string bad_crc = small;
    bad_crc[bad_crc.find("IEND") - 5] ^= 0x55; // the last byte of the picture data's CRC
    write_all(folder + "/bad-crc.png", bad_crc);
    // The signature and a header that claims 30000 x 30000 pixels, then the end.
    const std::string huge = read_all(folder + "/huge.png");
    write_all(folder + "/header-only.png", huge.substr(0, 33) + std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12));
    // A few bytes that say a chunk of nearly 2 GB follows, after the header of a picture and,
    // for the text, after all of a small picture too (read to its end, as its corner is all).
    const std::string claim("\x7f\xff\xff\x00", 4);
    for (const char* chunk : {"iTXt", "pCAL", "sCAL", "sPLT", "tEXt", "zTXt", "iCCP", "eXIf", "sTER", "prVt", "IDAT"})
        write_all(folder + "/chunk-" + chunk + ".png", small.substr(0, 33) + claim + chunk + "abc");
    if (!write_small(folder + "/tiny.png", 2, 2, PNG_INTERLACE_NONE)) return 1;
    const std::string tiny = read_all(folder + "/tiny.png");
    write_all(folder + "/late-text.png", tiny.substr(0, tiny.size() - 12) + claim + "tEXtabc");
    // The signature as a transfer in text mode leaves it: CR LF made LF.
    write_all(folder + "/text-mode.png", small.substr(0, 4) + small.substr(5));
    return 0;
}
