#include "present_x11.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>

#include "gl.h"
#include "x11_window.h"

namespace platform {
namespace {

// The layout of a visual: its masks, and the bits per pixel the display stores its depth in.
const PixelLayout* LayoutOf(Display* display, const Visual* visual, int depth) {
    if (ImageByteOrder(display) != LSBFirst) {
        return nullptr; // images are written in this machine's byte order
    }
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    int bitsPerPixel = 0;
    for (int i = 0; i < count; ++i) {
        if (formats[i].depth == depth) {
            bitsPerPixel = formats[i].bits_per_pixel;
        }
    }
    XFree(formats);
    if (visual == nullptr || visual->c_class != TrueColor) {
        return nullptr;
    }
    return FindPixelLayout(bitsPerPixel, visual->red_mask, visual->green_mask, visual->blue_mask);
}

// Sets GL's pack row length to the image's, in pixels.
void PackRows(const XImage& image) {
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, image.bytes_per_line / (image.bits_per_pixel / 8));
}

// Error handling for the one request whose failure is expected (attaching shared memory on a
// display that cannot reach it); Xlib's handler is process-wide, so it is set only around it.
bool AttachFailed = false;
int NoteAttachFailure(Display*, XErrorEvent*) {
    AttachFailed = true;
    return 0;
}

class PresenterBase : public ImagePresenter {
public:
    PresenterBase(const X11Window& native, XVisualInfo visual, const PixelLayout& layout)
        : display_(native.display), window_(native.window), visual_(visual), layout_(layout),
          gc_(XCreateGC(native.display, native.window, 0, nullptr)) {}
    ~PresenterBase() override { XFreeGC(display_, gc_); }

protected:
    bool Read(XImage* image, int width, int height) {
        if (image->bytes_per_line != packedLine_) {
            PackRows(*image);
            packedLine_ = image->bytes_per_line;
        }
        gl.ReadPixels(0, 0, width, height, layout_.readFormat, layout_.readType, image->data);
        return true;
    }

    Display* display_;
    ::Window window_;
    XVisualInfo visual_;
    const PixelLayout& layout_;
    GC gc_;
    int packedLine_ = -1;
};

// Images through the X connection: Xlib copies each into its requests before returning.
class PlainPresenter final : public PresenterBase {
public:
    using PresenterBase::PresenterBase;
    ~PlainPresenter() override {
        if (image_ != nullptr) {
            XDestroyImage(image_); // frees the pixels too
        }
    }

    bool Show(int width, int height) override {
        if (image_ == nullptr || image_->width != width || image_->height != height) {
            if (image_ != nullptr) {
                XDestroyImage(image_);
            }
            image_ = XCreateImage(display_, visual_.visual, static_cast<unsigned>(visual_.depth),
                                  ZPixmap, 0, nullptr, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 32, 0);
            if (image_ == nullptr) {
                return false;
            }
            image_->data =
                static_cast<char*>(std::malloc(static_cast<std::size_t>(image_->bytes_per_line) *
                                               static_cast<std::size_t>(height)));
            if (image_->data == nullptr) {
                XDestroyImage(image_);
                image_ = nullptr;
                return false;
            }
        }
        Read(image_, width, height);
        XPutImage(display_, window_, gc_, image_, 0, 0, 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
        XFlush(display_);
        return true;
    }

    bool Shared() const override { return false; }

private:
    XImage* image_ = nullptr;
};

// Images through one shared-memory segment. The display copies from it while it handles the
// put request, so the segment is not written again before that request has been handled: a
// frame is never shown half-written. Each put asks for the display's completion event, which
// the event pump reads long before the next frame a refresh period later; reading it tells Xlib
// that the request is done. Only if it has not come yet does a round trip wait for the display.
class SharedPresenter final : public PresenterBase {
public:
    using PresenterBase::PresenterBase;
    ~SharedPresenter() override { Release(); }

    // Makes the segment for width x height; false when the display cannot attach it.
    bool Make(int width, int height) {
        Release();
        image_ = XShmCreateImage(display_, visual_.visual, static_cast<unsigned>(visual_.depth),
                                 ZPixmap, nullptr, &segment_, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height));
        if (image_ == nullptr) {
            return false;
        }
        segment_.shmid = shmget(IPC_PRIVATE,
                                static_cast<std::size_t>(image_->bytes_per_line) *
                                    static_cast<std::size_t>(height),
                                IPC_CREAT | 0600);
        if (segment_.shmid < 0) {
            XDestroyImage(image_);
            image_ = nullptr;
            return false;
        }
        segment_.shmaddr = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        if (segment_.shmaddr == reinterpret_cast<char*>(-1)) {
            shmctl(segment_.shmid, IPC_RMID, nullptr);
            XDestroyImage(image_);
            image_ = nullptr;
            return false;
        }
        image_->data = segment_.shmaddr;
        segment_.readOnly = True;
        XSync(display_, False);
        AttachFailed = false;
        XErrorHandler previous = XSetErrorHandler(NoteAttachFailure);
        const bool attached = XShmAttach(display_, &segment_) != 0;
        XSync(display_, False);
        XSetErrorHandler(previous);
        // Marked for removal now, so that it goes with the last detach even if the process dies.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        attached_ = attached && !AttachFailed;
        if (!attached_) {
            Release();
            return false;
        }
        return true;
    }

    bool Show(int width, int height) override {
        if (image_ == nullptr || image_->width != width || image_->height != height) {
            if (!Make(width, height)) {
                return false;
            }
        } else if (pending_ && LastKnownRequestProcessed(display_) < putRequest_) {
            XSync(display_, False); // the last put is handled: the segment is free
        }
        Read(image_, width, height);
        putRequest_ = NextRequest(display_);
        XShmPutImage(display_, window_, gc_, image_, 0, 0, 0, 0, static_cast<unsigned>(width),
                     static_cast<unsigned>(height), True);
        XFlush(display_);
        pending_ = true;
        return true;
    }

    bool Shared() const override { return true; }

private:
    void Release() {
        if (image_ == nullptr) {
            return;
        }
        if (attached_) {
            XShmDetach(display_, &segment_);
            XSync(display_, False);
        }
        shmdt(segment_.shmaddr);
        XDestroyImage(image_); // the pixels are the segment's, which it leaves alone
        image_ = nullptr;
        attached_ = false;
        pending_ = false;
    }

    XShmSegmentInfo segment_{};
    XImage* image_ = nullptr;
    bool attached_ = false;
    bool pending_ = false;
    unsigned long putRequest_ = 0; // the serial number of the last put
};

} // namespace

const PixelLayout* DesktopLayout(SDL_Window* window) {
    X11Window native;
    if (!X11WindowOf(window, &native)) {
        return nullptr;
    }
    const int screen = DefaultScreen(native.display);
    return LayoutOf(native.display, DefaultVisual(native.display, screen),
                    DefaultDepth(native.display, screen));
}

const PixelLayout* WindowLayout(SDL_Window* window) {
    X11Window native;
    XWindowAttributes attributes{};
    if (!X11WindowOf(window, &native) ||
        XGetWindowAttributes(native.display, native.window, &attributes) == 0) {
        return nullptr;
    }
    return LayoutOf(native.display, attributes.visual, attributes.depth);
}

std::unique_ptr<ImagePresenter> MakeImagePresenter(SDL_Window* window, bool shared,
                                                   std::string* note) {
    X11Window native;
    XWindowAttributes attributes{};
    if (!X11WindowOf(window, &native) ||
        XGetWindowAttributes(native.display, native.window, &attributes) == 0) {
        *note = "the window is not an X11 window";
        return nullptr;
    }
    const PixelLayout* layout = LayoutOf(native.display, attributes.visual, attributes.depth);
    if (layout == nullptr) {
        *note = "the window's visual has a pixel layout the stand-in cannot show";
        return nullptr;
    }
    XVisualInfo visual{};
    visual.visual = attributes.visual;
    visual.depth = attributes.depth;
    if (shared) {
        if (XShmQueryExtension(native.display)) {
            auto presenter = std::make_unique<SharedPresenter>(native, visual, *layout);
            int width = 0;
            int height = 0;
            SDL_GetWindowSize(window, &width, &height);
            if (presenter->Make(width > 0 ? width : 1, height > 0 ? height : 1)) {
                return presenter;
            }
            *note = "the display cannot attach shared memory";
        } else {
            *note = "the display has no MIT-SHM";
        }
    }
    return std::make_unique<PlainPresenter>(native, visual, *layout);
}

} // namespace platform
