// The floor of the whole-program benchmark: what showing a ready 640 x 480 image costs at 60 Hz
// on an X display, through MIT-SHM. It maps a window and puts the same image (filled once) into
// it every refresh period, with a round trip before each put so that the segment is never
// rewritten while the display reads it, until SIGTERM or SIGINT. Frames are logged like the
// program's (QUORVEL_PLATFORM_FRAME_LOG).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdio>

#include "reference_loop.h"

int main() {
    reference_loop::StopOnSignals();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || !XShmQueryExtension(display)) {
        std::fprintf(stderr, "no X display with MIT-SHM\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const unsigned width = 640;
    const unsigned height = 480;
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 80, 80, width, height, 0,
                            BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, window, "Floor loop");
    XMapWindow(display, window);
    XShmSegmentInfo segment{};
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen),
                                    static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap,
                                    nullptr, &segment, width, height);
    const std::size_t bytes =
        static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height);
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = True;
    XShmAttach(display, &segment);
    XSync(display, False);
    shmctl(segment.shmid, IPC_RMID, nullptr);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            XPutPixel(image, static_cast<int>(x), static_cast<int>(y), (x ^ y) & 0xFF);
        }
    }
    const GC gc = XCreateGC(display, window, 0, nullptr);
    std::FILE* log = reference_loop::OpenFrameLog();
    reference_loop::Pacer pacer;
    while (reference_loop::Stop == 0) {
        XSync(display, False);
        XShmPutImage(display, window, gc, image, 0, 0, 0, 0, width, height, False);
        XFlush(display);
        reference_loop::LogFrame(log);
        pacer.Wait();
    }
    reference_loop::CloseFrameLog(log);
    XShmDetach(display, &segment);
    XDestroyImage(image);
    shmdt(segment.shmaddr);
    XFreeGC(display, gc);
    XCloseDisplay(display);
    return 0;
}
