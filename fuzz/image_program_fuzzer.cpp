// libFuzzer target: the image program reader must answer every input with a picture or an error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/image_program_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto result = ravelpix::read_image_program(std::string_view(reinterpret_cast<const char*>(data), size));
    if (const auto* error = std::get_if<ravelpix::ReadError>(&result))
        if (error->line < 1 || error->message.empty()) __builtin_trap();
    return 0;
}
