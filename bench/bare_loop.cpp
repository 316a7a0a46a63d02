// References of the whole-program benchmark: the least an SDL2 program drawing through OpenGL
// does for a frame like the program's. It opens a 640 x 480 window, and until it is told to stop
// (SIGTERM, SIGINT, or the window closed) clears it and swaps buffers, paced to 60 Hz by
// sleeping. Built twice: through EGL (QUORVEL_BARE_LOOP_EGL=1), as the stand-in draws, and
// through GLX, whose software driver puts its frames through shared memory as the stand-in does.
// With the argument "triangle" it also draws the program's triangle (red, green and blue
// corners) in immediate mode: what any drawing at all costs in the driver. With
// QUORVEL_PLATFORM_FRAME_LOG set it appends the wall-clock time of each frame shown to that file,
// as the program's stand-in does, so that the benchmark measures both alike.
#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <string_view>

#include "reference_loop.h"

int main(int argc, char** argv) {
    const bool triangle = argc > 1 && std::string_view(argv[1]) == "triangle";
    reference_loop::StopOnSignals();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, QUORVEL_BARE_LOOP_EGL ? "1" : "0");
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
    std::FILE* log = reference_loop::OpenFrameLog();
    clearColor(0, 0, 0, 1);
    reference_loop::Pacer pacer;
    while (reference_loop::Stop == 0) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                reference_loop::Stop = 1;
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
        reference_loop::LogFrame(log);
        pacer.Wait();
    }
    reference_loop::CloseFrameLog(log);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
