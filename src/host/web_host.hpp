#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/page_file_calls.hpp"
#include "host/page_run.hpp"
#include "host/pass_pacing.hpp"
#include "script/script_reader.hpp"

namespace ravelpix {

// The program on a web page: the screen drawn into the page's canvas, pointer and keys from
// the page, the clock from the browser, one run after another. Passes run at the pass rate
// in the browser's frames; while nothing happens (or a dialogue waits for a key) the page
// asks for no frames and wakes only for input or the clock's next second. In the stepping
// mode (for tests) passes run only when the page grants them, at once, and the clock is the
// page's to set.
class WebHost {
  public:
    WebHost(int pass_rate, bool stepping, PictureReader read_picture);
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    // Starts the first run.
    void start();

    // What the page tells the program (through the functions it exports).
    void step(long passes);
    long passes_run() const { return m_passes_before + run().program.passes_run(); }
    // How long the last granted passes took to run, in milliseconds.
    double last_run_ms() const { return m_last_run_ms; }
    bool waiting_for_key() const { return run().program.waits_for_key(); }
    // Whether the program has done all it can with what it was given.
    bool settled() const { return m_granted == 0 && !(waiting_for_key() && input().key_waiting()); }
    void set_clock(int seconds) { input().set_clock(seconds); }
    void drop(std::string path);
    // A text of the page's (UTF-8) for the prompt box, broken into its two rows unless it names
    // them ("first\nsecond"), shown by the next pass that can.
    void notice(const std::string& utf8);
    // The run's recording as it stands, in the file the page keeps in the browser's storage
    // (false when it cannot be written there), and as a download with what the run made so far;
    // the time-lapse of the run so far as a download.
    bool keep_recording();
    void download_recording();
    // The time-lapse is made by make, as ravelpix --timelapse makes it of a recording: the
    // time-lapse stands above the hosts.
    using TimelapseMaker = std::function<std::string(ScriptSource recording)>;
    void download_timelapse(const TimelapseMaker& make);
    static constexpr const char* kept_recording_path = "/keep/run.script";
    // Plays the recording in the file at path (which goes) in a run of its own; the pace doubled.
    void play(const std::string& path);
    void faster();
    // Plays a recording whose bytes come while it plays (a watched session's), in pieces cut
    // anywhere, in a run of its own once its start has come: play_fed starts it (the name as
    // messages show it), feed hands over the next bytes, ended once no more come. Bytes fed
    // once the person has taken over, or with no recording started, go nowhere.
    void play_fed(std::string name);
    void feed(std::string_view bytes, bool ended);
    // The pointer at a screen pixel; a button (0 left, 1 middle, 2 right) pressed or released there.
    void pointer_event(int screen_x, int screen_y, int button, bool down, bool up);
    void key_event(const Key& key);

  private:
    Run& run() { return *m_page->run; }
    const Run& run() const { return *m_page->run; }
    Input& input() { return run().machine.input; }
    const Input& input() const { return run().machine.input; }
    // Where what the person does goes: the run's input, or theirs while a recording plays.
    Input& target() { return m_page->player ? m_page->player->person() : input(); }
    PageRunSetup run_setup() { return {&m_file_calls, m_pass_rate, m_read_picture}; }
    // Runs the granted passes (played, while a recording plays), and what waits for a key, a
    // new run after each that ends; advance then shows what they did.
    void run_granted();
    void advance();
    void new_run();
    void begin(std::unique_ptr<PageRun> page);
    void start_fed();
    void stop_playing(PagePlayer::Played played);
    void tell_page();
    void present();
    // Real time: the passes due, then the next frame, or a sleep till input or the clock's
    // next second.
    void run_due();
    void schedule();
    void before_input();
    void after_input();
    static int on_frame(double time, void* host);
    static void on_timeout(void* host);

    int m_pass_rate;
    bool m_stepping;
    PictureReader m_read_picture;
    KeepingFileCalls m_file_calls;
    std::unique_ptr<PageRun> m_page; // the run and what goes with it
    std::unique_ptr<FedRecording> m_fed; // a fed recording whose start is still to come
    // What the page's controls were last told: whether the program waits for a key (the
    // on-screen keyboard comes up), whether Undo and Redo would apply a change, and whether a
    // recording plays and where it puts the pointer.
    struct Controls {
        bool waiting = false, can_undo = false, can_redo = false;
        int playing = 0;                    // the pace a recording plays at; 0 while none plays
        int pointer_x = -1, pointer_y = -1; // where the recording that plays puts the pointer
    };
    Controls m_told;
    long m_passes_before = 0; // run by the runs before this one
    long m_granted = 0;
    double m_last_run_ms = 0;
    PassPacing m_pacing;
    bool m_frame_asked = false;
    long m_timeout = 0;
    bool m_show_all = true;
    // The screen as the canvas's RGBA bytes, which the page puts from here.
    std::array<std::uint32_t, screen_width * screen_height> m_canvas_pixels{};
};

} // namespace ravelpix
