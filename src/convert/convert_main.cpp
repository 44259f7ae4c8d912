// ravelpix-convert: image programs to pictures and pictures to image programs.
#include <iostream>
#include <string>
#include <vector>

#include "formats/image_program_reader.hpp"
#include "formats/opening.hpp"
#include "formats/picture_files.hpp"
#include "formats/png_image.hpp"
#include "platform/temporary_files.hpp"

namespace {

// The defaults and exit statuses promised here are set by hand in main, so a change to either must
// be made in both places. Only --help prints this text; the errors just point to it.
const char* const usage = "Usage: ravelpix-convert [OPTION]... INPUT OUTPUT\n"
                          "Converts between ravelpix image programs and pictures.\n"
                          "\n"
                          "  PICTURE.bas OUT.png   the image program's 201 x 201 picture as an indexed PNG\n"
                          "  PICTURE.png OUT.bas   the PNG's top-left 201 x 201 pixels as an image program,\n"
                          "                        each mapped to the nearest of the 16 screen colours\n"
                          "\n"
                          "  --dither              PNG to image program: error diffusion instead of nearest colours\n"
                          "  --header title|exit   PNG to image program: the comment line of a title-bar save or of\n"
                          "                        an exit save (default: exit)\n"
                          "  --help                show this help and exit\n"
                          "  --version             show the version and exit\n"
                          "  --                    the end of the options: INPUT and OUTPUT follow, whatever they are\n"
                          "\n"
                          "The input is told apart by its content: a PNG by its signature, anything else is read as\n"
                          "an image program. Exit status: 0 done, 1 the input is not fit or the output cannot be\n"
                          "written, 2 a bad option.\n";

} // namespace

// The arguments are all parsed before a file is touched. They are taken in order, so --help or
// --version ends the run at once with status 0, while a bad option standing before it ends the run
// with 2 instead.
int main(int argc, char** argv) {
    using namespace ravelpix;
    std::vector<std::string> files;
    // The values used when no option sets them. A repeated option overrides the earlier one: with
    // --header title --header exit the header is that of an exit save.
    Mapping mapping = Mapping::nearest;
    SaveVariant header = SaveVariant::exit_save;
    // The kind of input is known only once the file is open, so the loop just notes that an option
    // meant for a PNG was given; the test comes after the format is known.
    bool png_options = false;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // A lone "-" is too short to be an option and counts as a file name. After "--" so does
        // everything else, so a file named --dither can still be given.
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            files.push_back(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument == "--help") {
            std::cout << usage;
            return 0;
        } else if (argument == "--version") {
            std::cout << "ravelpix-convert " << RAVELPIX_VERSION << "\n";
            return 0;
        } else if (argument == "--dither") {
            mapping = Mapping::dither;
            png_options = true;
        } else if (argument == "--header") {
            // Stepping i over the value keeps the loop from taking it for a file name. The bound
            // matters when --header comes last: argv[argc] is a null pointer, from which no
            // std::string may be built.
            const std::string value = i + 1 < argc ? argv[++i] : "";
            if (value != "title" && value != "exit") {
                std::cerr << "ravelpix-convert: --header takes title or exit\nTry 'ravelpix-convert --help'.\n";
                return 2;
            }
            // Only title and exit get past the check above, so anything but title here means exit.
            header = value == "title" ? SaveVariant::title_bar_save : SaveVariant::exit_save;
            png_options = true;
        } else {
            std::cerr << "ravelpix-convert: unknown option '" << argument << "'\nTry 'ravelpix-convert --help'.\n";
            return 2;
        }
    }
    // Counted after the loop, so options may stand before, between or after the two names.
    if (files.size() != 2) {
        std::cerr << "ravelpix-convert: give one input and one output\nTry 'ravelpix-convert --help'.\n";
        return 2;
    }
    const std::string& input = files[0];
    const std::string& output = files[1];
    // Never write over what is being read, by whatever name it goes.
    if (same_file(input, output)) {
        std::cerr << "ravelpix-convert: " << output << " is the input file; give the output another name\n";
        return 1;
    }
    // What conversions killed midway in that folder left behind.
    remove_stale_temporaries(folder_of(output));
    try {
        // The same open file serves the format test and whichever reader follows, so the input is
        // not opened a second time by name between the two.
        RegularFile in(input);
        if (!in.is_open()) {
            std::cerr << "ravelpix-convert: cannot read " << input << ": " << in.error() << "\n";
            return 1;
        }
        if (picture_format(in) == PictureFormat::png) {
            // The result holds either a picture or the text of an error. The error has to be ruled
            // out first, since std::get<Picture> throws std::bad_variant_access when the other one
            // is held.
            const auto read = read_png_picture(in, input, mapping);
            if (const auto* error = std::get_if<std::string>(&read)) {
                std::cerr << "ravelpix-convert: " << *error << "\n";
                return 1;
            }
            if (const auto error = write_picture_program(std::get<Picture>(read), output, header)) {
                std::cerr << "ravelpix-convert: cannot write " << output << ": " << error->reason << "\n";
                return 1;
            }
            return 0;
        }
        // Reached only when the input is not a PNG. The options are refused rather than ignored,
        // and before any output is written: --header exit with an image program gives status 2,
        // although exit is the default anyway.
        if (png_options) {
            std::cerr << "ravelpix-convert: --dither and --header apply to a PNG input only\n";
            return 2;
        }
        const auto result = read_image_program(in);
        if (const auto* error = std::get_if<ReadError>(&result)) {
            std::cerr << "ravelpix-convert: " << input << ": " << describe(*error) << "\n";
            return 1;
        }
        if (const auto error = write_picture_png(std::get<Picture>(result), output)) {
            std::cerr << "ravelpix-convert: cannot write " << output << ": " << error->reason << "\n";
            return 1;
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory anywhere in the try block, in the PNG branch too, ends here with a
        // message and status 1 instead of an uncaught exception ending the process.
        std::cerr << "ravelpix-convert: " << input << ": not enough memory to read it\n";
        return 1;
    }
    return 0;
}
