/*
 * Opens a picture file and decides by its first bytes, not its name, whether to read it as a PNG
 * or as an image program. Either way the caller gets a picture with its shown name, or an error
 * text with the name left unset.
 */
#include "edit/opening.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "convert/conversion.hpp"
#include "export/image_program_reader.hpp"
#include "export/png_image.hpp"
#include "platform/latin1.hpp"

namespace ravelpix {

namespace {

constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";

// The longest file that can hold an image program with comments added, and far more.
constexpr std::streamsize max_program_size = 16 << 20;

} // namespace

OpenedPicture open_picture(const std::string& path) {
    OpenedPicture opened;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        opened.error = std::strerror(errno);
        return opened;
    }
    std::string start(png_signature.size(), '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    // A file shorter than the signature is cut to what was read, so it cannot match and goes on as
    // text.
    start.resize(static_cast<std::size_t>(in.gcount()));
    try {
        if (start == png_signature) {
            in.close();
            opened.picture = read_png_picture(path, Mapping::nearest);
        } else {
            // A short first read leaves the stream failed, and the seeks would then do nothing.
            in.clear();
            in.seekg(0, std::ios::end);
            const std::streamsize size = in.tellg();
            // Checked before the text is allocated, so a huge file costs no memory.
            if (size > max_program_size) {
                opened.error = "too long for an image program";
                return opened;
            }
            in.seekg(0);
            // A failed tellg gives -1, which becomes an empty text here instead of an enormous
            // size.
            std::string text(static_cast<std::size_t>(std::max<std::streamsize>(size, 0)), '\0');
            in.read(text.data(), static_cast<std::streamsize>(text.size()));
            text.resize(static_cast<std::size_t>(in.gcount()));
            auto result = read_image_program(text);
            if (const auto* error = std::get_if<ReadError>(&result)) {
                opened.error = "line " + std::to_string(error->line) + ": " + error->message;
                return opened;
            }
            opened.picture = std::get<Picture>(result);
        }
    } catch (const PngError& error) {
        // The message names the file already; keep its reason.
        const std::string message = error.what();
        const std::string prefix = "cannot read " + path + ": ";
        // A message that starts otherwise is kept whole.
        opened.error = message.starts_with(prefix) ? message.substr(prefix.size()) : message;
        return opened;
    } catch (const std::bad_alloc&) {
        opened.error = "not enough memory to read it";
        return opened;
    }
    opened.name = shown_name(path);
    return opened;
}

} // namespace ravelpix
