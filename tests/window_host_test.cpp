// The window host's pure parts: where window pixels land on the screen, how clicks are read,
// which keys mean what. The real window itself is tried in the window tests.
#include <gtest/gtest.h>

#include "host/sdl_keys.hpp"
#include "host/video_drivers.hpp"
#include "host/window_layout.hpp"
#include "options.hpp"
#include "platform/key_codes.hpp"

namespace ravelpix {
namespace {

// The expected rows follow one rule: the scale is the smaller of width / 640 and height / 480 in
// whole numbers, never under 1, and each offset is half of what is left over, never negative.
// 1920x1080 gives 3 and 2, so scale 2, and (1920 - 1280) / 2 = 320, (1080 - 960) / 2 = 60.
// 1279x959 falls one pixel short of scale 2, and its odd leftovers 639 and 479 round down to 319
// and 239. At 300x200 the picture does not fit, yet it stays at scale 1 from the corner.
TEST(WindowLayout, ScalesByWholePixelsAndCentresThePicture) {
    struct Case {
        int width, height, scale, offset_x, offset_y;
    };
    const Case cases[] = {
        {640, 480, 1, 0, 0},     {1280, 960, 2, 0, 0},    {1600, 1200, 2, 160, 120},
        {1920, 1080, 2, 320, 60}, {1279, 959, 1, 319, 239}, {300, 200, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const WindowLayout layout = WindowLayout::for_surface(c.width, c.height);
        EXPECT_EQ(layout.scale, c.scale) << c.width << "x" << c.height;
        EXPECT_EQ(layout.offset_x, c.offset_x) << c.width << "x" << c.height;
        EXPECT_EQ(layout.offset_y, c.offset_y) << c.width << "x" << c.height;
    }
}

// A window pixel maps to (window - offset) / scale, held to 0..639 across and 0..479 down. With
// scale 2 at (160, 120), 162 and 123 become 2 / 2 = 1 and 3 / 2 = 1, and 1439 becomes 1279 / 2 =
// 639.
TEST(WindowLayout, MapsWindowPixelsToScreenPixelsHeldToTheEdges) {
    const WindowLayout layout = WindowLayout::for_surface(1600, 1200); // scale 2 at (160, 120)
    struct Case {
        int window_x, window_y, screen_x, screen_y;
        bool inside;
    };
    const Case cases[] = {
        {160, 120, 0, 0, true},        {161, 121, 0, 0, true},     {162, 123, 1, 1, true},
        {1439, 1079, 639, 479, true},  {1440, 1080, 639, 479, false}, {159, 119, 0, 0, false},
        {0, 500, 0, 190, false},       {1599, 0, 639, 0, false},   {-5, -5, 0, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout.screen_x(c.window_x), c.screen_x) << c.window_x;
        EXPECT_EQ(layout.screen_y(c.window_y), c.screen_y) << c.window_y;
        // The inside test can't be made on the mapped value: 159 gives (159 - 160) / 2, which C++
        // rounds to 0, the same column as 160, though 159 lies in the border. Both axes have to be
        // inside, so (0, 500) is out although its row 190 is on the screen.
        EXPECT_EQ(layout.shows_screen(c.window_x, c.window_y), c.inside) << c.window_x << "," << c.window_y;
    }
}

// A read returns the buttons held now together with those pressed since the last read, then
// forgets the presses but not the held buttons. That is why a finished click shows once and a held
// button shows on each read.
TEST(ButtonLatch, AClickBetweenTwoReadsReadsAsDownOnce) {
    ButtonLatch latch;
    latch.press(1);
    latch.release(1);
    EXPECT_EQ(latch.read(), 1) << "pressed and released between reads";
    EXPECT_EQ(latch.read(), 0) << "but only once";
    latch.press(1);
    EXPECT_EQ(latch.read(), 1);
    EXPECT_EQ(latch.read(), 1) << "held";
    // Button 1 was already reported while held, so letting it go leaves nothing to report, and
    // only the new press of 2 is read.
    latch.press(2);
    latch.release(1);
    EXPECT_EQ(latch.read(), 2);
    latch.release(2);
    latch.press(4);
    latch.release(4);
    // Drops the press of 4 that was latched but never read. No button is held here, so the next
    // read is 0.
    latch.forget_presses();
    EXPECT_EQ(latch.read(), 0) << "presses made while answering are not commands";
}

// A display server starved of time sends a click's press and release late, in one batch with
// the move to the next click: the click still lands where it was made.
TEST(Input, APressIsReadWhereItWasMade) {
    Input input;
    EXPECT_TRUE(input.pointer_unread()) << "nothing read yet";
    input.move_pointer(180, 70);
    EXPECT_EQ(input.read_pointer(), (PointerSample{180, 70, 0}));
    EXPECT_FALSE(input.pointer_unread());
    // The whole click happens at (180, 70) before the pointer moves on, and no read comes between.
    // The next read has to give the place of the press, not the newest place, and leave the move
    // to (200, 70) for the read after it.
    input.press(left_button_bit);
    input.release(left_button_bit);
    input.move_pointer(200, 70);
    EXPECT_TRUE(input.pointer_unread());
    EXPECT_EQ(input.read_pointer(), (PointerSample{180, 70, left_button_bit})) << "the click, where it was made";
    EXPECT_TRUE(input.pointer_unread()) << "the move after it is still to be read";
    EXPECT_EQ(input.read_pointer(), (PointerSample{200, 70, 0}));

    // Held and moved before the first read: the stroke starts at the press, then follows.
    input.press(left_button_bit);
    input.move_pointer(210, 80);
    // The second button goes down before the first press has been read, so it joins that sample:
    // both bits are reported at (200, 70), where the first press was made, and not at (210, 80),
    // where this one was.
    input.press(right_button_bit);
    input.move_pointer(220, 90);
    EXPECT_EQ(input.read_pointer(), (PointerSample{200, 70, left_button_bit | right_button_bit}));
    EXPECT_EQ(input.read_pointer(), (PointerSample{220, 90, left_button_bit | right_button_bit}));
    // Unlike a press, a release keeps no place of its own when no later press is waiting: no
    // sample at (220, 90) with the buttons up comes before the one at (230, 90).
    input.release(left_button_bit | right_button_bit);
    input.move_pointer(230, 90);
    EXPECT_EQ(input.read_pointer(), (PointerSample{230, 90, 0})) << "a release is read where the pointer is";
}

// Clicks quicker than the passes, or all sent late together: each its own pass down and then
// one up, where it was made, so two clicks are never one, nor one stroke.
TEST(Input, EachClickBetweenTwoReadsHasItsOwnPasses) {
    Input input;
    // Moves, presses and releases with no read in between, so a run of calls builds up clicks the
    // reader has not yet seen.
    const auto click = [&](int x, int y, std::uint16_t bit) {
        input.move_pointer(x, y);
        input.press(bit);
        input.release(bit);
    };
    click(10, 10, left_button_bit);
    click(20, 10, left_button_bit);
    click(30, 10, right_button_bit);
    input.move_pointer(40, 10);
    // Three clicks give six samples, down and up in turn. The first two ups are reported at their
    // own clicks, since another click is waiting behind them; the last has none behind it, so its
    // up is read at the pointer's newest place, (40, 10).
    for (const PointerSample expected : {PointerSample{10, 10, left_button_bit}, PointerSample{10, 10, 0},
                                         PointerSample{20, 10, left_button_bit}, PointerSample{20, 10, 0},
                                         PointerSample{30, 10, right_button_bit}, PointerSample{40, 10, 0}})
        EXPECT_EQ(input.read_pointer(), expected);
    EXPECT_FALSE(input.pointer_unread());

    // A key typed after quick clicks does not overtake them.
    click(10, 10, left_button_bit);
    click(20, 10, left_button_bit);
    input.post_key(character_key(escape_key));
    // The key is held back while an earlier click still has passes to give. It comes free once the
    // down and up at (10, 10) have been read, which is before the down of the last click at (20,
    // 10) is read.
    EXPECT_FALSE(input.take_key(false)) << "a key typed after the clicks waits for their passes";
    EXPECT_EQ(input.read_pointer(), (PointerSample{10, 10, left_button_bit}));
    EXPECT_EQ(input.read_pointer(), (PointerSample{10, 10, 0}));
    EXPECT_TRUE(input.take_key(false));
    EXPECT_EQ(input.read_pointer(), (PointerSample{20, 10, left_button_bit}));
    input.move_pointer(40, 10);
    EXPECT_EQ(input.read_pointer(), (PointerSample{40, 10, 0}));

    // A chord is one click; a click made while another button is held keeps the held one down.
    input.press(left_button_bit);
    input.press(right_button_bit);
    input.release(left_button_bit | right_button_bit);
    EXPECT_EQ(input.read_pointer(), (PointerSample{40, 10, left_button_bit | right_button_bit}));
    input.press(right_button_bit);
    EXPECT_EQ(input.read_pointer(), (PointerSample{40, 10, right_button_bit}));
    // The right button is still down from the press above, so its bit stays set in the up samples
    // as well. Only the left bit changes between the passes of these two clicks.
    click(50, 10, left_button_bit);
    click(60, 10, left_button_bit);
    for (const PointerSample expected : {PointerSample{50, 10, left_button_bit | right_button_bit},
                                         PointerSample{50, 10, right_button_bit},
                                         PointerSample{60, 10, left_button_bit | right_button_bit},
                                         PointerSample{60, 10, right_button_bit}})
        EXPECT_EQ(input.read_pointer(), expected);
    input.release(right_button_bit);

    // Clicks made while the program asks for a key are no commands; a flood merges.
    click(70, 10, left_button_bit);
    click(80, 10, left_button_bit);
    // Both waiting clicks go, along with their places, but the pointer's position is kept: the
    // next read is (80, 10) with no button.
    input.forget_presses();
    EXPECT_EQ(input.read_pointer(), (PointerSample{80, 10, 0}));
    for (int i = 0; i < 1000; ++i) click(i % 200, 20, left_button_bit);
    int downs = 0;
    // Reads until neither a pointer sample nor a press is waiting. A sample adds 1 to the count
    // when a button is down in it, so the up passes add nothing.
    while (input.pointer_unread() || input.buttons().pressed_since_read())
        downs += input.read_pointer().buttons != 0;
    // Two limits on the merging: a flood may not shrink to a single click, nor may it leave the
    // program a long backlog to work through.
    EXPECT_GT(downs, 1);
    EXPECT_LE(downs, 17) << "a flood of clicks queues a few passes, not a thousand";
}

// The offscreen, dummy and evdev drivers are refused whatever the variables say, while x11 and
// KMSDRM are tried even with none set. Wayland needs a socket handed over, a display named by an
// absolute path, or an absolute runtime folder in which to look up a name. An empty string counts
// as unset, and the relative "run/user/1000" does not count as a folder.
TEST(VideoDrivers, WaylandIsTriedOnlyWhereADisplayOfItsCanBeReached) {
    struct Case {
        const char* driver;
        DisplayVariables variables;
        bool tried;
    };
    const Case cases[] = {
        {"x11", {}, true},
        {"KMSDRM", {}, true},
        {"offscreen", {":0", nullptr, nullptr, "/run/user/1000"}, false},
        {"dummy", {}, false},
        {"evdev", {}, false},
        {"wayland", {}, false},
        {"wayland", {":0", "", nullptr, ""}, false},
        {"wayland", {nullptr, nullptr, nullptr, "run/user/1000"}, false},
        {"wayland", {nullptr, nullptr, nullptr, "/run/user/1000"}, true},
        // Named by its whole path, or handed over as a socket: its errors are real.
        {"wayland", {nullptr, "/run/user/1000/wayland-1", nullptr, nullptr}, true},
        {"wayland", {nullptr, nullptr, "5", nullptr}, true},
        // Named in a runtime folder there is none of: the window's own message names it.
        {"wayland", {nullptr, "wayland-1", nullptr, nullptr}, false},
        {"wayland", {nullptr, "wayland-1", nullptr, "/run/user/1000"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(worth_trying(c.driver, c.variables), c.tried) << c.driver << " " << (c.variables.runtime_dir ? c.variables.runtime_dir : "-");
}

// Only the variables that name a display appear in the message, joined in the plural when both are
// set. The runtime folder is never mentioned, and an empty name reads the same as an unset one.
TEST(VideoDrivers, NoWindowNamesTheDisplaysThatCannotBeReached) {
    struct Case {
        DisplayVariables variables;
        const char* reason;
    };
    const Case cases[] = {
        {{":169", nullptr, nullptr, nullptr}, "the display :169 (DISPLAY) cannot be reached"},
        {{nullptr, "wayland-1", nullptr, "/run/user/1"}, "the display wayland-1 (WAYLAND_DISPLAY) cannot be reached"},
        {{":1", "wayland-1", nullptr, nullptr}, "the displays :1 (DISPLAY) and wayland-1 (WAYLAND_DISPLAY) cannot be reached"},
        {{}, "no display is named (DISPLAY and WAYLAND_DISPLAY are not set)"},
        {{"", "", nullptr, nullptr}, "no display is named (DISPLAY and WAYLAND_DISPLAY are not set)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(no_display_reason(c.variables), c.reason);
}

// An empty result means the press stands for no key here. A plain letter such as SDLK_a is one of
// these, as is a keypad digit under Num Lock, since those characters arrive as text and would
// otherwise be typed twice. The keypad's 5 without Num Lock has no key either. Num Lock changes
// neither keypad Enter nor a Ctrl chord, either Ctrl key will do, Shift sets the chord's second
// argument, and Alt together with Ctrl makes it no chord.
TEST(WindowKeys, EachKeyPressStandsForItsKey) {
    struct Case {
        SDL_Keycode key;
        Uint16 modifiers;
        std::optional<Key> expected;
    };
    const Case cases[] = {
        {SDLK_ESCAPE, 0, character_key(escape_key)},
        {SDLK_RETURN, 0, character_key(enter_key)},
        {SDLK_KP_ENTER, KMOD_NUM, character_key(enter_key)},
        {SDLK_BACKSPACE, 0, character_key(backspace_key)},
        {SDLK_TAB, 0, character_key(tab_key)},
        {SDLK_UP, 0, extended_key(scan_code::up)},
        {SDLK_END, KMOD_SHIFT, extended_key(scan_code::end)},
        {SDLK_F11, 0, extended_key(scan_code::f11)},
        // The keypad without Num Lock is the keys printed on it; with it, digits come as text.
        {SDLK_KP_1, 0, extended_key(scan_code::end)},
        {SDLK_KP_7, 0, extended_key(scan_code::home)},
        {SDLK_KP_PERIOD, 0, extended_key(scan_code::del)},
        {SDLK_KP_1, KMOD_NUM, std::nullopt},
        {SDLK_KP_5, 0, std::nullopt},
        {SDLK_a, 0, std::nullopt},
        {SDLK_z, KMOD_LCTRL, control_chord('z', false)},
        {SDLK_z, KMOD_RCTRL | KMOD_LSHIFT, control_chord('z', true)},
        {SDLK_y, KMOD_CTRL | KMOD_NUM, control_chord('y', false)},
        {SDLK_z, KMOD_CTRL | KMOD_LALT, std::nullopt},
        {SDLK_LALT, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Key> got = key_for_press(c.key, c.modifiers);
        EXPECT_EQ(got, c.expected) << c.key;
    }
}

// Alt on either side or the GUI key makes a chord, while Shift, Caps Lock and Ctrl alone do not.
// KMOD_MODE overrules the right Alt it comes with.
TEST(WindowKeys, ChordsAreNoText) {
    EXPECT_FALSE(is_chord(0));
    EXPECT_FALSE(is_chord(KMOD_SHIFT | KMOD_CAPS));
    EXPECT_FALSE(is_chord(KMOD_CTRL)) << "Ctrl+letter brings no text of its own";
    EXPECT_TRUE(is_chord(KMOD_LALT));
    EXPECT_TRUE(is_chord(KMOD_RALT));
    EXPECT_TRUE(is_chord(KMOD_LGUI));
    EXPECT_FALSE(is_chord(KMOD_RALT | KMOD_MODE)) << "AltGr types characters";
}

// The UTF-8 text is decoded and only characters that fit in one Latin-1 byte are posted: C3 A9
// becomes E9, while the euro sign, U+20AC, is too large and is left out. DEL and the lead byte
// with nothing after it are dropped without disturbing the characters before them.
TEST(WindowKeys, TextBecomesLatin1Characters) {
    Input input;
    post_text("a\xc3\xa9\xe2\x82\xac\x7f\xc3", input); // a, é, the euro sign, DEL, a cut sequence
    std::string got;
    while (const auto key = input.take_key(false))
        got += key->character();
    // A hex escape takes in every hex digit that follows it, so a letter from a to f added
    // straight after \xe9 would change the byte. Split the literal there if the text grows.
    EXPECT_EQ(got, "a\xe9");
}

// A scale of 0 in the result means that none was asked for; the option itself refuses 0, so the
// two can't be confused. A pass rate of 0, by contrast, is a value that can be given. Both ends of
// each range are tried, and text after the digits, as in "2x", is refused rather than cut off.
TEST(Options, EveryOptionAndItsLimits) {
    struct Case {
        std::vector<std::string> arguments;
        bool accepted;
        int scale, pass_rate;
        bool fullscreen;
        const char* error;
    };
    const Case cases[] = {
        {{}, true, 0, default_pass_rate, false, ""},
        {{"--scale", "1"}, true, 1, default_pass_rate, false, ""},
        {{"--scale", "16", "--fullscreen"}, true, 16, default_pass_rate, true, ""},
        {{"--pass-rate", "0"}, true, 0, 0, false, ""},
        {{"--pass-rate", "1000000"}, true, 0, 1000000, false, ""},
        {{"--scale", "0"}, false, 0, 0, false, "--scale takes a whole number from 1 to 16"},
        {{"--scale", "17"}, false, 0, 0, false, "--scale takes a whole number from 1 to 16"},
        {{"--scale", "2x"}, false, 0, 0, false, "--scale takes a whole number from 1 to 16"},
        {{"--scale", "-1"}, false, 0, 0, false, "--scale takes a whole number from 1 to 16"},
        {{"--scale"}, false, 0, 0, false, "--scale takes a whole number from 1 to 16"},
        {{"--pass-rate", "-5"}, false, 0, 0, false, "--pass-rate takes a whole number from 0 to 1000000"},
        {{"--script"}, false, 0, 0, false, "--script takes a file"},
        {{"--frob"}, false, 0, 0, false, "unknown option '--frob'"},
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = parse_options(c.arguments);
        // Has to be an ASSERT, since the lines below reach into the optional, which must not be
        // done when it is empty. It leaves the test at the first mismatch, so later rows are not
        // tried. The numbers in refused rows are only fillers.
        ASSERT_EQ(parsed.options.has_value(), c.accepted) << parsed.error;
        if (!c.accepted) {
            EXPECT_EQ(parsed.error, c.error);
            continue;
        }
        EXPECT_EQ(parsed.options->window.scale, c.scale);
        EXPECT_EQ(parsed.options->window.pass_rate, c.pass_rate);
        EXPECT_EQ(parsed.options->window.fullscreen, c.fullscreen);
    }
    const ParsedOptions script = parse_options({"--script", "a.script"});
    ASSERT_TRUE(script.options);
    EXPECT_EQ(script.options->script, "a.script");
}

// With --timelapse the first plain argument is the script and the second the picture, wherever
// they stand among the options. The hold is kept in hundredths of a second: "2.5" becomes 250,
// "600.00" becomes 60000, the most allowed, and with no --hold it is 200. A pass rate of 0, fine
// elsewhere, is refused here.
TEST(Options, TheTimelapseAndItsOwnOptions) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error; // empty: accepted
        std::string script = "";
        std::string picture = "";
        std::optional<int> speed = std::nullopt;
        bool canvas = false;
        std::optional<int> pass_rate = std::nullopt; // none: the recording's own
        int hold_cs = 200;
    };
    const char* const bad_hold = "--hold takes seconds from 0 to 600, in hundredths at most (2.5)";
    const Case cases[] = {
        {{"--timelapse", "o.gif", "s.script"}, "", "s.script", "", std::nullopt, false},
        {{"--timelapse", "o.gif", "--speed", "3", "--canvas", "s.script", "p.bas"}, "", "s.script", "p.bas", 3, true},
        {{"s.script", "--pass-rate", "250", "--timelapse", "o.gif"}, "", "s.script", "", std::nullopt, false, 250},
        {{"--timelapse"}, "--timelapse takes the GIF file to write"},
        {{"--timelapse", "o.gif"}, "--timelapse needs the script to replay"},
        {{"--timelapse", "o.gif", "s.script", "p.bas", "q.bas"}, "--timelapse takes one script and at most one picture"},
        {{"--timelapse", "o.gif", "--speed", "0", "s.script"}, "--speed takes a whole number from 1 to 1000000"},
        {{"--timelapse", "o.gif", "--speed"}, "--speed takes a whole number from 1 to 1000000"},
        {{"--speed", "2", "p.bas"}, "--speed, --canvas and --hold go with --timelapse"},
        {{"--canvas"}, "--speed, --canvas and --hold go with --timelapse"},
        {{"--hold", "3"}, "--speed, --canvas and --hold go with --timelapse"},
        {{"--timelapse", "o.gif", "--hold", "0", "s.script"}, "", "s.script", "", std::nullopt, false, {}, 0},
        {{"--timelapse", "o.gif", "--hold", "2.5", "s.script"}, "", "s.script", "", std::nullopt, false, {}, 250},
        {{"--timelapse", "o.gif", "--hold", "600.00", "s.script"}, "", "s.script", "", std::nullopt, false, {}, 60000},
        {{"--timelapse", "o.gif", "--hold", "600.01", "s.script"}, bad_hold},
        {{"--timelapse", "o.gif", "--hold", "1.5x", "s.script"}, bad_hold},
        {{"--timelapse", "o.gif", "--hold"}, bad_hold},
        {{"--timelapse", "o.gif", "--record", "r.script", "s.script"},
         "--timelapse replays its own script: no --script, --record or --play with it"},
        {{"--timelapse", "o.gif", "--pass-rate", "0", "s.script"}, "--pass-rate 0 has no time to turn into a time-lapse"},
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = parse_options(c.arguments);
        // An empty error text marks a row that should be accepted, so its first character is the
        // terminating 0.
        ASSERT_EQ(parsed.options.has_value(), *c.error == 0) << parsed.error;
        if (!parsed.options) {
            EXPECT_EQ(parsed.error, c.error);
            continue;
        }
        ASSERT_TRUE(parsed.options->timelapse);
        const TimelapseRequest& request = *parsed.options->timelapse;
        EXPECT_EQ(request.output, "o.gif");
        EXPECT_EQ(request.script, c.script);
        EXPECT_EQ(request.picture, c.picture);
        // The picture is set both in the request and in the ordinary options, but the script goes
        // into the request alone: the ordinary script stays empty.
        EXPECT_EQ(parsed.options->picture, c.picture);
        EXPECT_EQ(parsed.options->script, "");
        EXPECT_EQ(request.speed, c.speed);
        EXPECT_EQ(request.canvas_only, c.canvas);
        EXPECT_EQ(request.hold_cs, c.hold_cs);
        EXPECT_EQ(request.pass_rate, c.pass_rate);
    }
    // A lone file name without --timelapse is an ordinary picture and makes no request.
    EXPECT_FALSE(parse_options({"p.bas"}).options->timelapse);
}

// Only whole seconds from 1 to 86400, one day, are taken: "1.5" is refused here although --hold
// accepts such fractions. The error depends on what is missing: with --watch but no --headless it
// asks for --headless, and with no --watch it asks for that.
TEST(Options, AWatchTimeoutGoesWithAHeadlessWatch) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error; // empty: accepted
        std::optional<std::chrono::seconds> seconds = std::nullopt;
    };
    const std::string watch = "nats://127.0.0.1:4222/abcdefghijkl";
    const Case cases[] = {
        {{"--watch", watch, "--headless", "--watch-timeout", "90"}, "", std::chrono::seconds(90)},
        {{"--watch", watch, "--headless"}, ""},
        {{"--watch", watch, "--headless", "--watch-timeout", "86400"}, "", std::chrono::seconds(86400)},
        {{"--watch", watch, "--headless", "--watch-timeout", "0"}, "--watch-timeout takes seconds from 1 to 86400"},
        {{"--watch", watch, "--headless", "--watch-timeout", "1.5"}, "--watch-timeout takes seconds from 1 to 86400"},
        {{"--watch", watch, "--headless", "--watch-timeout"}, "--watch-timeout takes seconds from 1 to 86400"},
        {{"--watch", watch, "--watch-timeout", "5"}, "--end-shot and --watch-timeout go with --headless"},
        {{"--watch-timeout", "5"}, "--headless, --end-shot and --watch-timeout go with --watch"},
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = parse_options(c.arguments);
        ASSERT_EQ(parsed.options.has_value(), *c.error == 0) << parsed.error;
        if (!parsed.options) {
            EXPECT_EQ(parsed.error, c.error);
            continue;
        }
        // Without --watch-timeout the value stays empty rather than becoming 0 or some default.
        EXPECT_EQ(parsed.options->watch_timeout, c.seconds);
    }
}

// After the first "--" each argument is a plain name, even a second "--" or something that looks
// like an option, while options before it still count, so the second row keeps scale 2. A single
// "-" is a name even without the dashes. In the "a.bas" row "--fullscreen" becomes a second
// picture, which is one too many.
TEST(Options, TwoDashesEndTheOptions) {
    struct Case {
        std::vector<std::string> arguments;
        const char* picture; // nullptr: refused
        int scale;
    };
    const Case cases[] = {
        {{"--", "--scale"}, "--scale", 0},
        {{"--scale", "2", "--", "-"}, "-", 2},
        {{"--", "--"}, "--", 0},
        {{"-"}, "-", 0},
        {{"a.bas", "--", "--fullscreen"}, nullptr, 0},
        {{"--", "a.bas", "b.bas"}, nullptr, 0},
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = parse_options(c.arguments);
        ASSERT_EQ(parsed.options.has_value(), c.picture != nullptr) << parsed.error;
        // Refused rows stop here, as their null picture must not be compared with a string. Which
        // message was given is not checked.
        if (!c.picture) continue;
        EXPECT_EQ(parsed.options->picture, c.picture);
        EXPECT_EQ(parsed.options->window.scale, c.scale);
    }
}

} // namespace
} // namespace ravelpix
