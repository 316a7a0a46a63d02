// The benchmarks' call tracer (bench/startup_bench.sh, bench/frame_bench.sh): a library
// preloaded into the program or a reference loop (LD_PRELOAD) that stands between it and the
// calls its start-up and its frames are made of, and times them, so that where the time goes
// can be told without changing the program measured. Any SDL2 program is traced alike: the
// stand-in and the bare loops meet the same calls.
//
// QUORVEL_BENCH_TRACE names the file it writes to; only the main thread is traced.
// - By default it traces the start: each call until the first frame is out (the first put or
//   swap has returned) is a line "name start end self", in nanoseconds of CLOCK_REALTIME (the
//   clock of the frame log); self is the call's time less that of the traced calls inside it,
//   so that the selves add up to no more than the wall time. Two marks have no length:
//   "loaded", once the dynamic loader has mapped and relocated every library (this library's
//   constructor), and "main", when the C runtime calls main.
// - With QUORVEL_BENCH_TRACE_FRAMES=n it traces frames instead: from the 121st frame on (two
//   seconds in at 60 Hz), it sums each call's self time over n frames, then writes
//   "frames n wall cpu" (the wall time of those frames and the process's processor time over
//   it, in nanoseconds) and a line "name calls self cpu" for each call, cpu being the
//   thread's processor time in the call less that in the traced calls inside it (a system
//   call more at each end of a call: about 0.3 us a call). A frame ends with the
//   loop's sleep until the next (each loop measured paces itself so, once a frame).
// GL entry points are traced
// through the pointers SDL_GL_GetProcAddress hands out; EGL's and GLX's through the dlsym,
// eglGetProcAddress and glXGetProcAddress that SDL finds them with. Past what it traces the
// library adds one test a call.
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

int Trace = -1;               // the trace file, or -1
bool Done = false;            // nothing more is traced
long FramesToSum = 0;         // 0: the start is traced
long Frames = 0;              // frames out so far
constexpr long Skipped = 120; // frames before the sums start
bool Summing = false;         // within the frames that are summed
long long SumStart = 0;       // when they began: wall and processor time
long long SumCpuStart = 0;
// The traced time inside each open span: wall time, and (summing) the thread's processor time.
long long SpanStack[8];
long long CpuStack[8];
int Depth = 0;

// The sums, one entry a call name (names are the tracer's own literals).
struct Sum {
    const char* name;
    long long calls;
    long long self;
    long long cpu;
};
Sum Sums[48];
int SumCount = 0;

long long Clock(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

long long Now() {
    return Clock(CLOCK_REALTIME);
}

bool OnMainThread() {
    static thread_local const bool main = syscall(SYS_gettid) == getpid();
    return main;
}

bool Traced() {
    return Trace >= 0 && !Done && OnMainThread();
}

void Write(const char* text) {
    if (write(Trace, text, std::strlen(text)) < 0) {
        Trace = -1;
    }
}

void WriteSpan(const char* name, long long start, long long end, long long self) {
    char line[160];
    std::snprintf(line, sizeof line, "%s %lld %lld %lld\n", name, start, end, self);
    Write(line);
}

void Add(const char* name, long long self, long long cpu) {
    int i = 0;
    while (i < SumCount && Sums[i].name != name) {
        ++i;
    }
    if (i == SumCount) {
        if (SumCount == static_cast<int>(sizeof Sums / sizeof Sums[0])) {
            return;
        }
        Sums[SumCount++] = {name, 0, 0, 0};
    }
    ++Sums[i].calls;
    Sums[i].self += self;
    Sums[i].cpu += cpu;
}

// One traced call: opened before the real function runs, counted when it returns. Names made
// at run time (summing) are left out of the sums, which match names by address.
class Span {
public:
    explicit Span(const char* name, bool literal = true)
        : name_(name), on_(Traced() && Depth < 8 && (FramesToSum == 0 || literal)) {
        if (on_) {
            SpanStack[Depth] = 0;
            CpuStack[Depth++] = 0;
            start_ = Now();
            if (Summing) {
                cpuStart_ = Clock(CLOCK_THREAD_CPUTIME_ID);
            }
        }
    }
    ~Span() {
        if (!on_) {
            return;
        }
        const long long end = Now();
        const long long cpuEnd = Summing ? Clock(CLOCK_THREAD_CPUTIME_ID) : 0;
        const long long inner = SpanStack[--Depth];
        const long long cpuInner = CpuStack[Depth];
        if (Depth > 0) {
            SpanStack[Depth - 1] += end - start_;
            CpuStack[Depth - 1] += cpuEnd - cpuStart_;
        }
        if (FramesToSum == 0) {
            WriteSpan(name_, start_, end, end - start_ - inner);
        } else if (Summing && cpuStart_ != 0) {
            Add(name_, end - start_ - inner, cpuEnd - cpuStart_ - cpuInner);
        }
    }
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;

private:
    const char* name_;
    bool on_;
    long long start_ = 0;
    long long cpuStart_ = 0;
};

// A put or swap has returned: the first frame is out, unless a traced call encloses it.
void FrameOut() {
    if (Traced() && Depth == 0 && FramesToSum == 0) {
        Done = true;
    }
}

// The loop has slept until its next frame (the pacer's sleep, once a frame in every loop
// measured): one more frame, for the sums.
void FrameEnds() {
    if (!Traced() || Depth > 0 || FramesToSum == 0) {
        return;
    }
    ++Frames;
    if (Frames == Skipped) {
        Summing = true;
        SumCount = 0;
        SumStart = Now();
        SumCpuStart = Clock(CLOCK_PROCESS_CPUTIME_ID);
    } else if (Frames == Skipped + FramesToSum) {
        char line[160];
        std::snprintf(line, sizeof line, "frames %ld %lld %lld\n", FramesToSum, Now() - SumStart,
                      Clock(CLOCK_PROCESS_CPUTIME_ID) - SumCpuStart);
        Write(line);
        for (int i = 0; i < SumCount; ++i) {
            std::snprintf(line, sizeof line, "%s %lld %lld %lld\n", Sums[i].name, Sums[i].calls,
                          Sums[i].self, Sums[i].cpu);
            Write(line);
        }
        Summing = false;
        Done = true;
    }
}

// The next definition of a function after this library's: the one the program would call.
template <typename Function>
Function Next(const char* name) {
    using Lookup = void* (*)(void*, const char*);
    static Lookup lookup = [] {
        // dlsym itself is traced here, so the real one is found by version.
        void* found = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
        if (found == nullptr) {
            found = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
        }
        return reinterpret_cast<Lookup>(found);
    }();
    return reinterpret_cast<Function>(lookup(RTLD_NEXT, name));
}

// Traced functions reached through a pointer (GL's, EGL's and GLX's): each wrapper calls the
// pointer it was handed out for.
#define TRACE_POINTERS(X)                                                                          \
    X(glClear, void, (unsigned mask), (mask))                                                      \
    X(glClearTexImage, void, (unsigned t, int l, unsigned f, unsigned y, const void* d),           \
      (t, l, f, y, d))                                                                             \
    X(glDrawArrays, void, (unsigned mode, int first, int count), (mode, first, count))             \
    X(glBegin, void, (unsigned mode), (mode))                                                      \
    X(glEnd, void, (), ())                                                                         \
    X(glReadPixels, void, (int x, int y, int w, int h, unsigned f, unsigned t, void* p),           \
      (x, y, w, h, f, t, p))                                                                       \
    X(glBlitFramebuffer, void,                                                                     \
      (int a, int b, int c, int d, int e, int f, int g, int h, unsigned m, unsigned i),            \
      (a, b, c, d, e, f, g, h, m, i))                                                              \
    X(glFinish, void, (), ())                                                                      \
    X(eglGetDisplay, void*, (void* native), (native))                                              \
    X(eglGetPlatformDisplay, void*, (unsigned p, void* n, const void* a), (p, n, a))               \
    X(eglGetPlatformDisplayEXT, void*, (unsigned p, void* n, const void* a), (p, n, a))            \
    X(eglInitialize, unsigned, (void* d, int* major, int* minor), (d, major, minor))               \
    X(eglChooseConfig, unsigned, (void* d, const int* a, void** c, int s, int* n),                 \
      (d, a, c, s, n))                                                                             \
    X(eglCreateContext, void*, (void* d, void* c, void* s, const int* a), (d, c, s, a))            \
    X(eglCreateWindowSurface, void*, (void* d, void* c, unsigned long w, const int* a),            \
      (d, c, w, a))                                                                                \
    X(eglMakeCurrent, unsigned, (void* d, void* w, void* r, void* c), (d, w, r, c))                \
    X(glXQueryExtension, int, (Display * d, int* e, int* v), (d, e, v))                            \
    X(glXQueryExtensionsString, const char*, (Display * d, int s), (d, s))                         \
    X(glXChooseVisual, void*, (Display * d, int s, int* a), (d, s, a))                             \
    X(glXChooseFBConfig, void*, (Display * d, int s, const int* a, int* n), (d, s, a, n))          \
    X(glXGetVisualFromFBConfig, void*, (Display * d, void* c), (d, c))                             \
    X(glXCreateContext, void*, (Display * d, void* v, void* s, int direct), (d, v, s, direct))     \
    X(glXCreateContextAttribsARB, void*,                                                           \
      (Display * d, void* c, void* s, int direct, const int* a), (d, c, s, direct, a))             \
    X(glXMakeCurrent, int, (Display * d, unsigned long w, void* c), (d, w, c))

#define TRACE_WRAPPER(name, result, parameters, arguments)                                         \
    result(*Real_##name) parameters = nullptr;                                                     \
    result Traced_##name parameters {                                                              \
        Span span(#name);                                                                          \
        return Real_##name arguments;                                                              \
    }
TRACE_POINTERS(TRACE_WRAPPER)
#undef TRACE_WRAPPER

void* Wrap(const char* name, void* found);

// GLX's own lookup of entry points, through which SDL finds most of GLX's.
using GlxLookup = void* (*)(const unsigned char*);
GlxLookup RealGlxLookup = nullptr;
void* TracedGlxLookup(const unsigned char* name) {
    return Wrap(reinterpret_cast<const char*>(name), RealGlxLookup(name));
}

// The wrapper for a function found by this name at this address, or the address itself.
void* Wrap(const char* name, void* found) {
    if (found == nullptr || name == nullptr) {
        return found;
    }
    if (std::strcmp(name, "glXGetProcAddress") == 0 ||
        std::strcmp(name, "glXGetProcAddressARB") == 0) {
        if (found != reinterpret_cast<void*>(&TracedGlxLookup)) {
            RealGlxLookup = reinterpret_cast<GlxLookup>(found);
        }
        return reinterpret_cast<void*>(&TracedGlxLookup);
    }
#define TRACE_MATCH(function, result, parameters, arguments)                                       \
    if (std::strcmp(name, #function) == 0) {                                                       \
        if (found != reinterpret_cast<void*>(&Traced_##function)) { /* not found through us */     \
            Real_##function = reinterpret_cast<decltype(Real_##function)>(found);                  \
        }                                                                                          \
        return reinterpret_cast<void*>(&Traced_##function);                                        \
    }
    TRACE_POINTERS(TRACE_MATCH)
#undef TRACE_MATCH
    return found;
}

using Main = int (*)(int, char**, char**);
Main RealMain = nullptr;

int TracedMain(int argc, char** argv, char** environment) {
    if (Traced() && FramesToSum == 0) {
        const long long now = Now();
        WriteSpan("main", now, now, 0);
    }
    return RealMain(argc, argv, environment);
}

// The functions traced by name: each has the next definition's address, looked up once, before
// the program runs (a lookup takes the loader's lock, which a thread loading a library holds
// for as long as that takes: looked up later, the tracer would make the program wait there).
#define TRACE_CALLS(X)                                                                             \
    X(__libc_start_main, int,                                                                      \
      (Main main, int argc, char** argv, void (*init)(), void (*fini)(), void (*rtldFini)(),       \
       void* stackEnd))                                                                            \
    X(dlopen, void*, (const char* file, int mode))                                                 \
    X(dlsym, void*, (void* handle, const char* name))                                              \
    X(eglGetProcAddress, void*, (const char* name))                                                \
    X(nanosleep, int, (const timespec* duration, timespec* left))                                  \
    X(clock_nanosleep, int, (clockid_t c, int flags, const timespec* duration, timespec* left))    \
    X(XOpenDisplay, Display*, (const char* name))                                                  \
    X(XSync, int, (Display * display, Bool discard))                                               \
    X(SDL_Init, int, (Uint32 flags))                                                               \
    X(SDL_InitSubSystem, int, (Uint32 flags))                                                      \
    X(SDL_StopTextInput, void, ())                                                                 \
    X(SDL_PollEvent, int, (SDL_Event * event))                                                     \
    X(SDL_PumpEvents, void, ())                                                                    \
    X(SDL_PeepEvents, int,                                                                         \
      (SDL_Event * events, int n, SDL_eventaction action, Uint32 min, Uint32 max))                 \
    X(SDL_GL_LoadLibrary, int, (const char* path))                                                 \
    X(SDL_CreateWindow, SDL_Window*, (const char* title, int x, int y, int w, int h, Uint32 f))    \
    X(SDL_ShowWindow, void, (SDL_Window * window))                                                 \
    X(SDL_GL_CreateContext, SDL_GLContext, (SDL_Window * window))                                  \
    X(SDL_GL_MakeCurrent, int, (SDL_Window * window, SDL_GLContext context))                       \
    X(SDL_GL_GetProcAddress, void*, (const char* name))                                            \
    X(SDL_GL_SwapWindow, void, (SDL_Window * window))                                              \
    X(XShmPutImage, Bool,                                                                          \
      (Display * display, Drawable drawable, GC gc, XImage * image, int sx, int sy, int dx,        \
       int dy, unsigned w, unsigned h, Bool event))                                                \
    X(XPutImage, int,                                                                              \
      (Display * display, Drawable drawable, GC gc, XImage * image, int sx, int sy, int dx,        \
       int dy, unsigned w, unsigned h))

#define TRACE_NEXT(name, result, parameters) result(*Next_##name) parameters = nullptr;
TRACE_CALLS(TRACE_NEXT)
#undef TRACE_NEXT

__attribute__((constructor)) void Open() {
    // dlsym is traced too: the real one comes first, by version.
#define TRACE_RESOLVE(name, result, parameters) Next_##name = Next<decltype(Next_##name)>(#name);
    TRACE_CALLS(TRACE_RESOLVE)
#undef TRACE_RESOLVE
    const char* path = std::getenv("QUORVEL_BENCH_TRACE");
    if (path == nullptr) {
        return;
    }
    Trace = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (const char* frames = std::getenv("QUORVEL_BENCH_TRACE_FRAMES")) {
        FramesToSum = std::strtol(frames, nullptr, 10);
        FramesToSum = FramesToSum > 0 ? FramesToSum : 1;
    }
    // Only the process started with it: not what that process starts in turn.
    unsetenv("LD_PRELOAD");
    if (FramesToSum == 0) {
        const long long now = Now();
        WriteSpan("loaded", now, now, 0);
    }
}

} // namespace

extern "C" {

int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                      void (*rtldFini)(), void* stackEnd) {
    RealMain = main;
    return Next___libc_start_main(TracedMain, argc, argv, init, fini, rtldFini, stackEnd);
}

void* dlopen(const char* file, int mode) {
    // Named by the file's own name, so that the trace says what was loaded.
    char name[80] = "dlopen:";
    if (file != nullptr) {
        const char* slash = std::strrchr(file, '/');
        std::strncat(name, slash != nullptr ? slash + 1 : file, sizeof name - 8);
    }
    Span span(name, false);
    return Next_dlopen(file, mode);
}

void* dlsym(void* handle, const char* name) {
    return Wrap(name, Next_dlsym(handle, name));
}

void* eglGetProcAddress(const char* name) {
    if (Next_eglGetProcAddress == nullptr) { // EGL was not loaded when the program started
        Next_eglGetProcAddress = Next<decltype(Next_eglGetProcAddress)>("eglGetProcAddress");
    }
    return Wrap(name, Next_eglGetProcAddress != nullptr ? Next_eglGetProcAddress(name) : nullptr);
}

int nanosleep(const timespec* duration, timespec* left) {
    int result = 0;
    {
        Span span("sleep");
        result = Next_nanosleep(duration, left);
    }
    FrameEnds();
    return result;
}

int clock_nanosleep(clockid_t clock, int flags, const timespec* duration, timespec* left) {
    int result = 0;
    {
        Span span("sleep");
        result = Next_clock_nanosleep(clock, flags, duration, left);
    }
    FrameEnds();
    return result;
}

Display* XOpenDisplay(const char* name) {
    Span span("XOpenDisplay");
    return Next_XOpenDisplay(name);
}

int XSync(Display* display, Bool discard) {
    Span span("XSync");
    return Next_XSync(display, discard);
}

int SDL_Init(Uint32 flags) {
    Span span("SDL_Init");
    return Next_SDL_Init(flags);
}

int SDL_InitSubSystem(Uint32 flags) {
    Span span("SDL_Init");
    return Next_SDL_InitSubSystem(flags);
}

void SDL_StopTextInput() {
    Span span("SDL_StopTextInput");
    Next_SDL_StopTextInput();
}

int SDL_PollEvent(SDL_Event* event) {
    Span span("SDL_PollEvent");
    return Next_SDL_PollEvent(event);
}

void SDL_PumpEvents() {
    Span span("SDL_PumpEvents");
    Next_SDL_PumpEvents();
}

int SDL_PeepEvents(SDL_Event* events, int n, SDL_eventaction action, Uint32 min, Uint32 max) {
    Span span("SDL_PeepEvents");
    return Next_SDL_PeepEvents(events, n, action, min, max);
}

int SDL_GL_LoadLibrary(const char* path) {
    Span span("SDL_GL_LoadLibrary");
    return Next_SDL_GL_LoadLibrary(path);
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    Span span("SDL_CreateWindow");
    return Next_SDL_CreateWindow(title, x, y, w, h, flags);
}

void SDL_ShowWindow(SDL_Window* window) {
    Span span("SDL_ShowWindow");
    Next_SDL_ShowWindow(window);
}

SDL_GLContext SDL_GL_CreateContext(SDL_Window* window) {
    Span span("SDL_GL_CreateContext");
    return Next_SDL_GL_CreateContext(window);
}

int SDL_GL_MakeCurrent(SDL_Window* window, SDL_GLContext context) {
    Span span("SDL_GL_MakeCurrent");
    return Next_SDL_GL_MakeCurrent(window, context);
}

void* SDL_GL_GetProcAddress(const char* name) {
    Span span("SDL_GL_GetProcAddress");
    return Wrap(name, Next_SDL_GL_GetProcAddress(name));
}

void SDL_GL_SwapWindow(SDL_Window* window) {
    {
        Span span("SDL_GL_SwapWindow");
        Next_SDL_GL_SwapWindow(window);
    }
    FrameOut();
}

Bool XShmPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int sx, int sy, int dx,
                  int dy, unsigned w, unsigned h, Bool event) {
    Bool result = False;
    {
        Span span("XShmPutImage");
        result = Next_XShmPutImage(display, drawable, gc, image, sx, sy, dx, dy, w, h, event);
    }
    FrameOut();
    return result;
}

int XPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int sx, int sy, int dx,
              int dy, unsigned w, unsigned h) {
    int result = 0;
    {
        Span span("XPutImage");
        result = Next_XPutImage(display, drawable, gc, image, sx, sy, dx, dy, w, h);
    }
    FrameOut();
    return result;
}

} // extern "C"
