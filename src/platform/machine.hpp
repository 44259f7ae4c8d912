#pragma once
#include "platform/display.hpp"
#include "platform/framebuffer.hpp"
#include "platform/input.hpp"
#include "platform/output_file.hpp"
#include "platform/random.hpp"
#include "platform/stepping.hpp"

namespace ravelpix {

// The services the program runs on: the screen, the input hosts post into, how far it may
// run, random numbers, the output file.
struct Machine {
    explicit Machine(Framebuffer& framebuffer) : display(framebuffer) {}
    Machine(Framebuffer& framebuffer, FileCalls& file_calls) : display(framebuffer), output(file_calls) {}

    auto next_pass() { return stepping.next_pass(input, display.framebuffer()); }
    auto next_key() { return stepping.next_key(input); }

    Display display;
    Input input;
    Stepping stepping;
    Random random;
    OutputFile output;
    bool pointer_shown = false; // the pointer is drawn once start-up has shown it
};

} // namespace ravelpix
