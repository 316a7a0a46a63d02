// The reference of the whole-program benchmark: the least an SDL2 program drawing through EGL
// does for a frame like the program's. It opens a 640 x 480 window, and until it is told to stop
// (SIGTERM, SIGINT, or the window closed) clears it and swaps buffers, paced to 60 Hz by
// sleeping. With the argument "triangle" it also draws the program's triangle (red, green and
// blue corners) in immediate mode: what any drawing at all costs in the driver. With
// QUORVEL_PLATFORM_FRAME_LOG set it appends the wall-clock time of each frame shown to that file,
// as the program's stand-in does, so that the benchmark measures both alike.
#include <SDL.h>
#include <SDL_opengl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <thread>

namespace {

volatile std::sig_atomic_t Stop = 0;

void OnSignal(int) {
    Stop = 1;
}

} // namespace

int main(int argc, char** argv) {
    const bool triangle = argc > 1 && std::string_view(argv[1]) == "triangle";
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("Bare loop", 80, 80, 640, 480, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        std::fprintf(stderr, "no OpenGL window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    auto clearColor = reinterpret_cast<void(APIENTRY*)(GLfloat, GLfloat, GLfloat, GLfloat)>(
        SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<void(APIENTRY*)(GLbitfield)>(SDL_GL_GetProcAddress("glClear"));
    auto begin = reinterpret_cast<void(APIENTRY*)(GLenum)>(SDL_GL_GetProcAddress("glBegin"));
    auto end = reinterpret_cast<void(APIENTRY*)()>(SDL_GL_GetProcAddress("glEnd"));
    auto colour = reinterpret_cast<void(APIENTRY*)(GLfloat, GLfloat, GLfloat)>(
        SDL_GL_GetProcAddress("glColor3f"));
    auto vertex =
        reinterpret_cast<void(APIENTRY*)(GLfloat, GLfloat)>(SDL_GL_GetProcAddress("glVertex2f"));
    std::FILE* log = nullptr;
    if (const char* path = std::getenv("QUORVEL_PLATFORM_FRAME_LOG")) {
        log = std::fopen(path, "w");
        if (log != nullptr) {
            std::setvbuf(log, nullptr, _IOLBF, 0);
        }
    }
    clearColor(0, 0, 0, 1);
    const auto period = std::chrono::nanoseconds(1'000'000'000 / 60);
    auto next = std::chrono::steady_clock::now();
    while (Stop == 0) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                Stop = 1;
            }
        }
        clear(GL_COLOR_BUFFER_BIT);
        if (triangle) {
            begin(GL_TRIANGLES);
            colour(1, 0, 0);
            vertex(0.0f, 0.7f);
            colour(0, 1, 0);
            vertex(-0.7f, -0.7f);
            colour(0, 0, 1);
            vertex(0.7f, -0.7f);
            end();
        }
        SDL_GL_SwapWindow(window);
        if (log != nullptr) {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            std::fprintf(log, "%lld%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
        }
        next += period;
        const auto now = std::chrono::steady_clock::now();
        if (next < now) {
            next = now;
        }
        std::this_thread::sleep_until(next);
    }
    if (log != nullptr) {
        std::fclose(log);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
