/*
 * Writes a picture as program text: a header, the program's fixed lines, the size line and then
 * the pixels as hexadecimal digits in DATA lines. Saving opens the output, sends the text through
 * it as a line sink and closes it.
 */
#include "formats/image_program.hpp"

#include <string>

namespace ravelpix {

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";
constexpr std::string_view data_prefix = "DATA ";

} // namespace

void write_image_program(const Picture& picture, LineSink& sink, std::string_view header_comment) {
    // The header goes out as one text with its line ends inside; the sink ends the size line.
    std::string header(header_comment);
    for (const std::string_view line : program_lines) {
        header += "\r\n";
        header += line;
    }
    header += "\r\n";
    header += size_line;
    sink.write_line(header);

    std::string buffer(data_prefix);
    buffer.reserve(data_prefix.size() + digits_per_data_line);
    // Column by column, top to bottom; the reader fills the picture in the same order, so the two
    // must change together.
    for (int x = 0; x < image_size; ++x) {
        for (int y = 0; y < image_size; ++y) {
            buffer += hex_digits[picture.at(x, y) & 15];
            if (buffer.size() == data_prefix.size() + digits_per_data_line) {
                sink.write_line(buffer);
                buffer.resize(data_prefix.size());
            }
        }
    }
    // The last line may be shorter; nothing is left over when the pixels fill whole lines.
    if (buffer.size() > data_prefix.size()) sink.write_line(buffer);
}

std::optional<FileError> save_image_program(OutputFile& output, const Picture& picture, const std::string& path,
                                            SaveVariant variant) {
    if (auto error = output.open_output(path)) return error;
    write_image_program(picture, output, variant == SaveVariant::title_bar_save ? title_bar_header : exit_header);
    // The result of closing is the result of the save.
    return output.close_file();
}

} // namespace ravelpix
