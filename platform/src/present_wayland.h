// Showing the back buffer on a Wayland window in shared-memory buffers: the frame is read from
// OpenGL into one of two wl_shm buffers of one memory pool, which is attached to the window's
// surface and committed. A buffer is written again only once the compositor has released it.
// On a software OpenGL driver this costs less than the driver's own window-surface swaps, which
// copy each frame once more (measured with a new frame every time: 0.8x to 0.95x the processor
// time of program and compositor in runs of bench/wayland_bench.sh).
#pragma once

#include <memory>
#include <string>

#include <SDL.h>

#include "presenter.h"

namespace platform {

// Makes a presenter for the window's surface, or null with the reason in note when the window
// is not on Wayland or the compositor's shared memory cannot be had. With paced, each frame
// shown, and each unchanged frame, asks for the compositor's frame callback (wayland_window.h).
std::unique_ptr<ImagePresenter> MakeWaylandPresenter(SDL_Window* window, bool paced,
                                                     std::string* note);

} // namespace platform
