#pragma once
#include "platform/clock.hpp"
#include "platform/display.hpp"
#include "platform/framebuffer.hpp"
#include "platform/host.hpp"
#include "platform/keyboard.hpp"
#include "platform/output_file.hpp"
#include "platform/random.hpp"

namespace ravelpix {

// The services the program runs on (screen, keyboard, clock, random numbers, the output
// file), over one host.
struct Machine {
    Machine(Framebuffer& framebuffer, Host& host_) : display(framebuffer), keyboard(host_), clock(host_), host(host_) {}
    Machine(Framebuffer& framebuffer, Host& host_, FileCalls& file_calls)
        : display(framebuffer), keyboard(host_), clock(host_), output(file_calls), host(host_) {}

    Display display;
    Keyboard keyboard;
    Clock clock;
    Random random;
    OutputFile output;
    Host& host;
};

} // namespace ravelpix
