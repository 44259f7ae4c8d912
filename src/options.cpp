/*
 * Turns the command line into one set of options or one message saying why it cannot be used, and
 * holds the help text. parse_options walks the arguments once, storing option values as they are
 * met and gathering plain words in a list; after the walk it checks the combinations and decides
 * what the plain words mean. The small number readers in the unnamed namespace give nullopt for
 * text that is not a number in range, and the walk turns that into a message. Time-lapse settings
 * gather in a request of their own, which joins the options just before the last return.
 */
#include "options.hpp"

#include <charconv>

namespace ravelpix {

// The limits stated here are prose. The 1 to 16 of the scale and the 1000000 of the pass rate are
// checked by separate numbers in parse_options, so a change to one needs a change to the other.
const char* const usage_text =
    "Usage: ravelpix [OPTION]... [PICTURE]\n"
    "  or:  ravelpix --timelapse OUT.gif [--speed N] [--canvas] [--hold SECONDS]\n"
    "                [--pass-rate N] SCRIPT [PICTURE]\n"
    "  or:  ravelpix --watch nats://HOST:PORT/SESSION\n"
    "                [--headless [--end-shot FILE.png] [--watch-timeout SECONDS]]\n"
    "A paint program for a 640 x 480, 16-colour screen that saves pictures as image programs.\n"
    "PICTURE, an image program (.bas) or a PNG, is on the canvas from the start.\n"
    "\n"
    "  --scale N       window scale factor, 1 to 16 (default: the largest that fits)\n"
    "  --fullscreen    full screen, scaled by whole pixels, letter-boxed\n"
    "  --pass-rate N   main-loop passes per second in the window (default 500, or the rate a\n"
    "                  played recording names; at most 1000000; 0: unpaced)\n"
    "  --script FILE   run headless, driven by the script FILE; no window is opened\n"
    "  --record FILE   write the window session to FILE as a script that replays it\n"
    "  --play FILE     play the script FILE in the window; a key or click takes over\n"
    "  --share nats://[USER@]HOST:PORT  stream the window session, as it is painted, to a NATS\n"
    "                  server's JetStream; the password comes from RAVELPIX_SHARE_PASSWORD or\n"
    "                  the file RAVELPIX_SHARE_PASSWORD_FILE names, never from the address\n"
    "  --watch nats://HOST:PORT/SESSION  show a shared session as --play shows a recording,\n"
    "                  from its first line; a key or click takes over on a copy of your own\n"
    "  --headless      with --watch: no window; follow the session to its end, saving what it\n"
    "                  saves in the current folder\n"
    "  --end-shot FILE.png  with --watch --headless: write the last screen to FILE.png\n"
    "  --watch-timeout SECONDS  with --watch --headless: end (status 3) once no line has come\n"
    "                  for SECONDS, as of a painter killed; without it the watch waits\n"
    "  --timelapse OUT.gif  replay SCRIPT headless into an animated GIF of what the screen\n"
    "                  showed, each frame as long as it stood at the pass rate the recording\n"
    "                  names (or --pass-rate); nothing new but the clock: 1 s at most\n"
    "  --speed N       the time-lapse runs N times faster than the recording (default: at most\n"
    "                  30 s, a pause counted as its 1 s; never more than 50 frames a second)\n"
    "  --canvas        the time-lapse shows the 201 x 201 canvas alone\n"
    "  --hold SECONDS  how long the time-lapse's last frame, the screen the run left, stays\n"
    "                  once the run has ended, beyond the time it stood in the run (default 2)\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "  --              the end of the options: what follows is the picture, whatever its name\n"
    "\n"
    "Keys: Escape ends the run (it offers to save first); Ctrl+Z undoes the last change to the\n"
    "canvas, Ctrl+Y or Ctrl+Shift+Z redoes it. A file dropped on the window opens as a change\n"
    "that Ctrl+Z takes back.\n"
    "\n"
    "Scripts, one command a line: move X Y, down/up [left|right|middle], pass [N], key NAME...\n"
    "(a character, esc enter backspace tab space hash, up down left right home end del ins\n"
    "pgup pgdn f1..f12, ctrl+z ctrl+y ctrl+shift+z and ctrl+ any letter, close), type TEXT,\n"
    "clock HH:MM:SS, idle SECONDS PASSES, shot FILE, drop FILE, droptext (a drop of no file),\n"
    "close; recordings also carry the pictures they read (opened, dropped), the start's line in\n"
    "the prompt box (notice), their format and pass rate first (recording) and what their run\n"
    "made last (digest). See ravelpix(1).\n"
    "\n"
    "Exit status: 0 at the normal end of a run; 1 when no window can be opened, a screenshot\n"
    "cannot be written, the recording cannot be written, or the time-lapse cannot be written\n"
    "or would replace its script or picture; 2 for a bad option, a script that does not parse\n"
    "or a picture that cannot be read; 3 when a script ends while the program still waits for\n"
    "input, a recording is cut short inside its last line, or a watch's timeout came; 4 when\n"
    "the run was cut short (a hangup, a lost display, a second close or termination request)\n"
    "and its recovery file holds the canvas as it was; 5 when it was cut short and the\n"
    "recovery file holds an older copy or none; 6 when a recording did not replay exactly (its\n"
    "run made another canvas or other files than it says).\n";

namespace {

// The whole text has to be the number: from_chars stops at the first character it cannot use, so
// 12x leaves end short of the text's end and is refused. Empty text, a leading plus or space and a
// value too large for int come back as an error code, not as an exception. A minus sign is read,
// and the range test then refuses the negative value when low is 0 or more.
std::optional<int> whole_number(const std::string& text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

// Hundredths of a second, so 600 seconds. The message for --hold spells that 600 out and has to
// follow a change here.
constexpr int max_hold_cs = 60000;

// Seconds with at most two decimals, as hundredths, from 0 to high_cs.
std::optional<int> hundredths(const std::string& text, int high_cs) {
    // The text is split and read as whole numbers, not as floating point, so 0.29 is exactly 29.
    // With no point in it, find gives npos and the first substr takes the whole text.
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    // A point needs digits on both sides, so .5 and 2. are refused; so is 2.505, which hundredths
    // cannot hold.
    if (whole.empty() || fraction.size() > 2 || (point != std::string::npos && fraction.empty())) return std::nullopt;
    // Padding on the right gives the digits their place value: 2.5 becomes 2 and 50, hence 250,
    // while 2.05 becomes 2 and 05, hence 205. A missing fraction becomes 00.
    fraction.resize(2, '0');
    const std::optional<int> seconds = whole_number(whole, 0, high_cs / 100);
    const std::optional<int> parts = whole_number(fraction, 0, 99);
    // The whole seconds may reach the limit by themselves, so the sum is tested too: with a limit
    // of 60000, 600 passes, but 600.01 makes 60001 and fails.
    if (!seconds || !parts || *seconds * 100 + *parts > high_cs) return std::nullopt;
    return *seconds * 100 + *parts;
}

} // namespace

// The first fault met ends the parse, and its message comes back without options. --help and
// --version just set a flag and the walk goes on, so a bad option after them is still an error.
// When an option with a value is repeated, the later value stands.
ParsedOptions parse_options(const std::vector<std::string>& arguments) {
    Options options;
    TimelapseRequest timelapse;
    std::vector<std::string> files;
    bool options_ended = false;
    bool hold_given = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it again; null when there is none. The word is taken whatever it looks like:
        // --script --help names a script called --help. argument still refers to the option itself
        // afterwards, which lets the messages name it.
        auto value = [&]() -> const std::string* { return i + 1 < arguments.size() ? &arguments[++i] : nullptr; };
        // options_ended is tested first so that after -- a word such as --help is a file. A lone -
        // and an empty argument are too short to be options and join the files as well.
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            files.push_back(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument == "--help") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--fullscreen") {
            options.window.fullscreen = true;
        } else if (argument == "--scale" || argument == "--pass-rate") {
            const std::string* text = value();
            const int high = argument == "--scale" ? 16 : 1000000;
            const int low = argument == "--scale" ? 1 : 0;
            const std::optional<int> number = text ? whole_number(*text, low, high) : std::nullopt;
            if (!number)
                return {std::nullopt,
                        argument + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high)};
            (argument == "--scale" ? options.window.scale : options.window.pass_rate) = *number;
            // Stays true once set, so a --scale later on the line does not clear it. The rate
            // alone could not tell a chosen 500 from the default.
            options.pass_rate_given = options.pass_rate_given || argument == "--pass-rate";
        } else if (argument == "--script" || argument == "--record" || argument == "--play") {
            const std::string* text = value();
            if (!text) return {std::nullopt, argument + " takes a file"};
            (argument == "--script" ? options.script : argument == "--record" ? options.record : options.play) = *text;
        } else if (argument == "--share" || argument == "--watch") {
            const std::string* text = value();
            if (!text) return {std::nullopt, argument + " takes a server address (nats://HOST:PORT)"};
            if (argument == "--share") {
                // The address parser gives either an address or a string with its complaint, and
                // the complaint gets the option's name put before it.
                auto address = parse_share_address(*text);
                if (auto* error = std::get_if<std::string>(&address)) return {std::nullopt, "--share: " + *error};
                options.share = std::get<ShareAddress>(address);
            } else {
                auto address = parse_watch_address(*text);
                if (auto* error = std::get_if<std::string>(&address)) return {std::nullopt, "--watch: " + *error};
                options.watch = std::get<WatchAddress>(address);
            }
        } else if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--watch-timeout") {
            const std::string* text = value();
            const std::optional<int> seconds = text ? whole_number(*text, 1, 86400) : std::nullopt;
            if (!seconds) return {std::nullopt, "--watch-timeout takes seconds from 1 to 86400"};
            options.watch_timeout = std::chrono::seconds(*seconds);
        } else if (argument == "--end-shot") {
            const std::string* text = value();
            if (!text) return {std::nullopt, argument + " takes the PNG file to write"};
            options.end_shot = *text;
        } else if (argument == "--timelapse") {
            const std::string* text = value();
            if (!text) return {std::nullopt, argument + " takes the GIF file to write"};
            timelapse.output = *text;
        } else if (argument == "--speed") {
            const std::string* text = value();
            const std::optional<int> number = text ? whole_number(*text, 1, 1000000) : std::nullopt;
            if (!number) return {std::nullopt, "--speed takes a whole number from 1 to 1000000"};
            timelapse.speed = *number;
        } else if (argument == "--canvas") {
            timelapse.canvas_only = true;
        } else if (argument == "--hold") {
            const std::string* text = value();
            const std::optional<int> cs = text ? hundredths(*text, max_hold_cs) : std::nullopt;
            if (!cs) return {std::nullopt, "--hold takes seconds from 0 to 600, in hundredths at most (2.5)"};
            timelapse.hold_cs = *cs;
            // --hold 0 is accepted, so the number cannot show whether a hold was asked for; the
            // check for stray time-lapse settings needs this flag.
            hold_given = true;
        } else {
            return {std::nullopt, "unknown option '" + argument + "'"};
        }
    }
    // Combinations are checked after the walk, so the order of the options on the line does not
    // matter. A text option counts as given when it is not empty.
    if ((options.headless || !options.end_shot.empty() || options.watch_timeout) && !options.watch)
        return {std::nullopt, "--headless, --end-shot and --watch-timeout go with --watch"};
    // The check above has passed, so --watch is known to be there whenever one of these two is.
    if ((!options.end_shot.empty() || options.watch_timeout) && !options.headless)
        return {std::nullopt, "--end-shot and --watch-timeout go with --headless"};
    // --record is not in this list, so it is accepted together with --watch.
    if (options.watch && (options.share || !options.script.empty() || !options.play.empty() ||
                          !timelapse.output.empty() || !files.empty()))
        return {std::nullopt, "--watch shows a shared session alone: no --share, --script, --play, --timelapse or "
                              "picture with it"};
    if (options.share && (!options.script.empty() || !timelapse.output.empty()))
        return {std::nullopt, "--share streams a window session: no --script or --timelapse with it"};
    // With no output file there is no time-lapse: its settings have nothing to act on, and the
    // plain words can be one picture at most. Each path through this block returns, so what
    // follows it deals with time-lapses alone.
    if (timelapse.output.empty()) {
        if (timelapse.speed || timelapse.canvas_only || hold_given)
            return {std::nullopt, "--speed, --canvas and --hold go with --timelapse"};
        if (files.size() > 1) return {std::nullopt, "one picture at a time: '" + files[0] + "' and '" + files[1] + "'"};
        if (!files.empty()) options.picture = files[0];
        if (!options.script.empty() && (!options.record.empty() || !options.play.empty()))
            return {std::nullopt, "--script runs without a window; --record and --play are for the window"};
        return {options, {}};
    }
    if (!options.script.empty() || !options.record.empty() || !options.play.empty())
        return {std::nullopt, "--timelapse replays its own script: no --script, --record or --play with it"};
    if (files.empty()) return {std::nullopt, "--timelapse needs the script to replay"};
    if (files.size() > 2) return {std::nullopt, "--timelapse takes one script and at most one picture"};
    // For a time-lapse the first plain word is the script and the second, if there is one, the
    // picture, which is stored both in the options and in the request.
    timelapse.script = files[0];
    if (files.size() == 2) options.picture = timelapse.picture = files[1];
    // A window may run unpaced, but a time-lapse needs a rate to turn passes into frame times.
    if (options.window.pass_rate == 0) return {std::nullopt, "--pass-rate 0 has no time to turn into a time-lapse"};
    // Passed on just when it was asked for, so that the default does not stand in for the rate the
    // recording names.
    if (options.pass_rate_given) timelapse.pass_rate = options.window.pass_rate;
    options.timelapse = timelapse;
    return {options, {}};
}

} // namespace ravelpix
