// Whether a screenshot (PNG) and a capture of a window at scale 1 (PPM) show the same screen,
// or the same rectangle of it (both corners included). Usage: same_screen SHOT.png CAPTURE.ppm
// [LEFT TOP RIGHT BOTTOM]; prints how many pixels differ.
#include <fstream>
#include <iostream>
#include <string>

#include "formats/png_reader.hpp"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 7) return 2;
    const ravelpix::PngReading reading = ravelpix::read_png(argv[1]);
    if (!reading.image) {
        std::cout << "cannot read " << argv[1] << ": " << reading.error << "\n";
        return 2;
    }
    const ravelpix::RgbImage& shot = *reading.image;
    std::ifstream in(argv[2], std::ios::binary);
    std::string magic;
    int width = 0, height = 0, max = 0;
    in >> magic >> width >> height >> max;
    in.get();
    if (magic != "P6" || width != shot.width || height != shot.height) {
        std::cout << "the capture is " << width << " x " << height << ", the shot " << shot.width << " x "
                  << shot.height << "\n";
        return 1;
    }
    std::string pixels(static_cast<std::size_t>(width) * height * 3, '\0');
    in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    int left = 0, top = 0, right = width - 1, bottom = height - 1;
    if (argc == 7)
        left = std::stoi(argv[3]), top = std::stoi(argv[4]), right = std::stoi(argv[5]), bottom = std::stoi(argv[6]);
    long differing = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const auto i = static_cast<std::size_t>(y * width + x) * 3;
            differing += pixels.compare(i, 3, reinterpret_cast<const char*>(shot.rgb.data() + i), 3) != 0;
        }
    std::cout << differing << " pixels differ\n";
    return differing == 0 ? 0 : 1;
}
