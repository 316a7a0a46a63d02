// Shows a newcomer on a machine without a display that the program works: runs it on a private
// virtual display, saves a screenshot of its window, sends Escape and reports the exit code.
// Usage: quorvel_headless_run <program> <screenshot.png>
#include "xharness.h"

#include <X11/keysym.h>

#include <filesystem>
#include <iostream>

using namespace std::chrono_literals;

// Runs the program through one fixed sequence: start, wait for its window, compare the picture,
// send Escape, collect the exit code. A picture that never matches does not stop the run; its
// differences are reported and count in the final result. Returns 2 for wrong usage, 1 for a
// failed step or mismatch, and 0 when the picture matches and the program exits with 0.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <program> <screenshot.png>\n";
        return 2;
    }
    const std::string screenshot = std::filesystem::absolute(argv[2]).string();
    try {
        xharness::VirtualDisplay display;
        std::cout << "No display here: running " << argv[1] << " on a virtual display ("
                  << display.Name() << ")" << std::endl;
        // Declared after the display, so it is destroyed first: on an early return a child still
        // running is killed before its X server stops.
        xharness::ChildProcess program({argv[1]}, {{"DISPLAY", display.Name()}});
        const auto window = xharness::WaitForMappedWindow(display.Connection(), "Quorvel", 30s);
        if (!window) {
            // Waiting first lets a failing program finish its error output; one that is still
            // running after the wait gives no code.
            const auto code = program.WaitExit(30s);
            std::cerr << program.CapturedStderr() << "The program showed no window";
            if (code) {
                std::cerr << " and exited with code " << *code;
            }
            std::cerr << ".\n";
            return 1;
        }
        // Wait for the first frames to be on screen before taking the picture.
        xharness::Image image;
        std::vector<std::string> differences;
        // Each poll overwrites both variables, so after a timeout they hold the last capture and
        // its differences, and the result need not be kept.
        xharness::WaitUntil(
            [&] {
                image = xharness::CaptureWindow(display.Connection(), *window);
                differences = xharness::CheckTriangle(image);
                return differences.empty();
            },
            10s);
        if (xharness::SavePng(image, screenshot)) {
            std::cout << "Screenshot of the window (" << image.width << "x" << image.height
                      << "): " << screenshot << std::endl;
        } else {
            std::cerr << "Could not save the screenshot to " << screenshot << "\n";
        }
        for (const auto& difference : differences) {
            std::cerr << "The picture differs from the expected triangle: " << difference << "\n";
        }

        std::cout << "Sending Escape to the window" << std::endl;
        // Synthesised keys go to whichever window has the focus, so this must precede the key
        // press.
        xharness::FocusWindow(display.Connection(), *window);
        xharness::PressKey(display.Connection(), XK_Escape);
        const auto code = program.WaitExit(30s);
        std::cerr << program.CapturedStderr();
        if (!code) {
            std::cerr << "The program did not exit after Escape; stopping it.\n";
            return 1;
        }
        std::cout << "The program exited with code " << *code << std::endl;
        // A program ended by signal 11 gives 139, which becomes 1 here.
        return *code == 0 && differences.empty() ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
