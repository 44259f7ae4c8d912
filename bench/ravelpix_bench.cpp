// The program's hot paths, stepped by hand: no window, no script.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

#include "formats/picture_files.hpp"
#include "formats/png_image.hpp"
#include "edit/history.hpp"
#include "formats/image_program_reader.hpp"
#include "formats/opening.hpp"
#include "dialogues/save_dialogue.hpp"
#include "host/script_host.hpp"
#include "keep/recovery.hpp"
#include "mainloop/run.hpp"
#include "script/recorder.hpp"
#include "script/run_digest.hpp"
#include "timelapse/timelapse.hpp"
#include "timelapse/timelapse_command.hpp"

namespace ravelpix {
namespace {

// A run on no host: the input stands as the benchmark sets it, and each step is one pass.
struct Program {
    std::unique_ptr<Run> run = std::make_unique<Run>(RunSetup{});
    Machine& machine = run->machine;
    Program() {
        machine.input.set_clock(12 * 3600 + 34 * 60 + 56);
        run->program.run(0);
    }
    void point(int x, int y, std::uint16_t buttons) {
        machine.input.move_pointer(x, y);
        machine.input.set_buttons(buttons);
    }
    Outcome pass() { return run->program.run(1); }
};

// Passes with the pointer over the canvas and the given buttons.
void run_passes(benchmark::State& bench, std::uint16_t buttons) {
    Program program;
    program.point(155, 125, buttons);
    for (auto _ : bench)
        benchmark::DoNotOptimize(program.pass());
}

void BM_pass_idle(benchmark::State& bench) {
    run_passes(bench, 0);
}
BENCHMARK(BM_pass_idle);

// The passes of a stroke, with the undo history following it.
void BM_pass_square(benchmark::State& bench) {
    run_passes(bench, left_button_bit);
}
BENCHMARK(BM_pass_square);

// Idle passes written down by a recording (into /dev/null).
void BM_pass_idle_recording(benchmark::State& bench) {
    Program program;
    std::FILE* sink = std::fopen("/dev/null", "w");
    Recorder recorder(sink, "/dev/null", 500);
    program.machine.input.watch(&recorder);
    program.point(155, 125, 0);
    for (auto _ : bench)
        benchmark::DoNotOptimize(program.pass());
    recorder.finish(RunDigest().line(Picture{}));
    program.machine.input.watch(nullptr);
    std::fclose(sink);
}
BENCHMARK(BM_pass_idle_recording);

// A minute of painting at the default pass rate (30,000 passes: strokes with every tool, the
// rainbow and a spray; the fill tool clicked, as it is used), from the start to the farewell.
std::string minute_script() {
    std::string script = "clock 10:00:00\n";
    const int tool_buttons[][2] = {{305, 185}, {305, 219}, {305, 236}, {305, 253}, {322, 185},
                                   {322, 202}, {322, 253}, {322, 236}, {305, 202}, {322, 219}};
    for (int i = 0; i < 300; ++i) {
        if (i % 30 == 0) {
            const int* button = tool_buttons[i / 30];
            script += "move " + std::to_string(button[0]) + " " + std::to_string(button[1]) + "\ndown\npass\nup\n";
        }
        const bool fill = i >= 270;
        script += "move " + std::to_string(60 + i * 13 % 180) + " " + std::to_string(40 + i * 7 % 180) +
                  (fill ? "\ndown\npass\nup\npass 99\n"
                        : "\ndown\npass 25\nmove " + std::to_string(80 + i * 11 % 160) + " " +
                              std::to_string(60 + i * 5 % 150) + "\npass 25\nup\npass 49\n");
        if (i % 60 == 59) script += "clock 10:00:" + std::to_string(10 + i / 60 * 10) + "\n";
    }
    return script + "key esc\npass\ntype n\nkey enter\nkey space\n";
}

// That minute replayed headless from commands in memory.
void BM_replay_minute(benchmark::State& bench) {
    const auto commands = std::get<std::vector<ScriptCommand>>(parse_script(minute_script()));
    long passes = 0;
    for (auto _ : bench) {
        const auto run = std::make_unique<Run>(RunSetup{});
        ScriptFeed feed(commands);
        run_on_script(*run, feed);
        passes = run->program.passes_run();
    }
    bench.counters["passes"] = static_cast<double>(passes);
}
BENCHMARK(BM_replay_minute)->Unit(benchmark::kMillisecond);

// The time-lapse of that minute, whole screen at the default speed: the replay a pass at a
// time, every frame compared and encoded, the GIF in memory.
void BM_timelapse_minute(benchmark::State& bench) {
    const auto commands = std::get<std::vector<ScriptCommand>>(parse_script(minute_script()));
    TimelapseOptions options;
    options.speed = default_timelapse_speed(pace_of(commands), options.pass_rate);
    std::size_t bytes = 0;
    for (auto _ : bench) {
        const auto run = std::make_unique<Run>(RunSetup{});
        ScriptFeed feed(commands);
        Timelapse timelapse(options);
        run_on_script(
            *run, feed,
            {[&](Framebuffer& shown, long passes) {
                 timelapse.show(shown, passes, shown.changed_area());
                 shown.clear_changed();
             },
             [&](const Framebuffer&, long passes) { bytes = timelapse.finish(passes, run->screen_as_left()).size(); }});
    }
    bench.counters["speed"] = options.speed;
    bench.counters["KB"] = static_cast<double>(bytes) / 1000;
}
BENCHMARK(BM_timelapse_minute)->Unit(benchmark::kMillisecond);

// That minute replayed from its file as --script does: every line checked, then read again a
// command at a time as it runs.
void BM_replay_minute_file(benchmark::State& bench) {
    const std::string folder = std::filesystem::temp_directory_path() / "ravelpix-bench-script";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/minute.script";
    std::FILE* out = std::fopen(path.c_str(), "w");
    const std::string script = minute_script();
    if (!out || std::fwrite(script.data(), 1, script.size(), out) != script.size() || std::fclose(out) != 0)
        bench.SkipWithError("cannot write the script");
    for (auto _ : bench) {
        auto source = open_script(path);
        if (!std::holds_alternative<ScriptSource>(source)) bench.SkipWithError("the script does not open");
        const auto run = std::make_unique<Run>(RunSetup{});
        ScriptFeed feed(std::move(std::get<ScriptSource>(source)));
        if (run_on_script(*run, feed).kind != ScriptRunEnd::Kind::ended) bench.SkipWithError("the replay failed");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_replay_minute_file)->Unit(benchmark::kMillisecond);

// Idle passes with the recovery copy armed: the canvas holds a change the copy is to keep.
void BM_pass_idle_recovery(benchmark::State& bench) {
    Program program;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ravelpix-bench-recovery";
    RecoveryCopy recovery(folder.string(), (folder / "recovery-bench.bas").string(), Picture{});
    program.machine.display.fill_box(0, 0, 50, 50, 4);
    program.point(400, 400, 0);
    for (auto _ : bench) {
        benchmark::DoNotOptimize(program.pass());
        recovery.keep(program.run->framebuffer);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_pass_idle_recovery);

// Undo and redo, in turn, of a fill of the whole canvas.
void BM_undo_fill(benchmark::State& bench) {
    auto program = std::make_unique<Program>();
    Display& display = program->machine.display;
    History history;
    display.fill_box(10, 10, 60, 60, 4);
    const Picture before = read_canvas(display.framebuffer());
    display.flood_fill(100, 100, 9, 9);
    history.record(before, read_canvas(display.framebuffer()));
    bool undone = false;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(undone ? history.redo(display) : history.undo(display));
        undone = !undone;
    }
}
BENCHMARK(BM_undo_fill)->Unit(benchmark::kMicrosecond);

void BM_fill_canvas(benchmark::State& bench) {
    auto program = std::make_unique<Program>();
    int colour = 1;
    for (auto _ : bench) {
        // Every fill repaints the whole canvas, which the previous one left in one colour.
        program->machine.display.flood_fill(100, 100, colour, colour);
        colour = 3 - colour;
    }
}
BENCHMARK(BM_fill_canvas);

void BM_save(benchmark::State& bench) {
    auto program = std::make_unique<Program>();
    for (int x = 0; x <= 200; ++x)
        for (int y = 0; y <= 200; ++y)
            program->machine.display.set_pixel(x, y, (x + y) % 16);
    const std::string folder = std::filesystem::temp_directory_path() / "ravelpix-bench";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/bench.bas";
    for (auto _ : bench)
        if (save_image_program(program->machine.output, read_canvas(program->machine.display.framebuffer()), path,
                               SaveVariant::exit_save))
            bench.SkipWithError("save failed");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_save)->Unit(benchmark::kMicrosecond);

// Opening a saved picture, as at start or on a drop: the file read a line at a time.
void BM_open_saved_picture(benchmark::State& bench) {
    auto program = std::make_unique<Program>();
    const std::string folder = std::filesystem::temp_directory_path() / "ravelpix-bench-open";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/bench.bas";
    if (save_image_program(program->machine.output, read_canvas(program->machine.display.framebuffer()), path,
                           SaveVariant::exit_save))
        bench.SkipWithError("save failed");
    for (auto _ : bench)
        if (!open_picture(path).picture) bench.SkipWithError("open failed");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_open_saved_picture)->Unit(benchmark::kMicrosecond);

void BM_start_up(benchmark::State& bench) {
    for (auto _ : bench) {
        auto program = std::make_unique<Program>();
        benchmark::DoNotOptimize(program->run->framebuffer.data());
    }
}
BENCHMARK(BM_start_up)->Unit(benchmark::kMicrosecond);

// ravelpix-convert's work on one saved picture: the image program to a PNG file and back.
void BM_convert_round_trip(benchmark::State& bench) {
    auto program = std::make_unique<Program>();
    for (int x = 0; x <= 200; ++x)
        for (int y = 0; y <= 200; ++y)
            program->machine.display.set_pixel(x, y, (x / 7 + y / 5) % 16);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ravelpix-bench-convert";
    std::filesystem::create_directories(folder);
    const std::string saved = folder / "saved.bas";
    if (save_image_program(program->machine.output, read_canvas(program->machine.display.framebuffer()), saved,
                           SaveVariant::exit_save))
        bench.SkipWithError("save failed");
    std::string text(45056, '\0');
    std::FILE* file = std::fopen(saved.c_str(), "rb");
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    for (auto _ : bench) {
        const auto picture = std::get<Picture>(read_image_program(text));
        if (write_picture_png(picture, folder / "saved.png")) bench.SkipWithError("write failed");
        const auto back = read_png_picture(folder / "saved.png", Mapping::nearest);
        if (!std::holds_alternative<Picture>(back)) {
            bench.SkipWithError(std::get<std::string>(back).c_str());
            break;
        }
        if (write_picture_program(std::get<Picture>(back), folder / "back.bas", SaveVariant::exit_save))
            bench.SkipWithError("write failed");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_convert_round_trip)->Unit(benchmark::kMicrosecond);

long peak_resident_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A 30000 x 30000 PNG (made by the tests' sample writer) to its image program: only the
// top-left corner is read. Reports the peak resident size of the process after it.
void BM_convert_huge_png(benchmark::State& bench) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ravelpix-bench-huge";
    std::filesystem::create_directories(folder);
    const std::string command = std::string(RAVELPIX_PNG_SAMPLES) + " " + folder.string();
    if (std::system(command.c_str()) != 0) bench.SkipWithError("the samples could not be written");
    const long before = peak_resident_kb();
    for (auto _ : bench) {
        const auto picture = read_png_picture(folder / "huge.png", Mapping::nearest);
        if (!std::holds_alternative<Picture>(picture)) {
            bench.SkipWithError(std::get<std::string>(picture).c_str());
            break;
        }
        if (write_picture_program(std::get<Picture>(picture), folder / "huge.bas", SaveVariant::exit_save))
            bench.SkipWithError("write failed");
    }
    bench.counters["peak_rss_MB"] = static_cast<double>(peak_resident_kb()) / 1024.0;
    bench.counters["peak_rss_growth_MB"] = static_cast<double>(peak_resident_kb() - before) / 1024.0;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_convert_huge_png)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ravelpix

BENCHMARK_MAIN();
