#include "present_x11.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "gl.h"
#include "x11_visuals.h"

namespace platform {
namespace {

class PresenterBase : public ImagePresenter {
public:
    PresenterBase(const X11Window& native, XVisualInfo visual, const PixelLayout& layout)
        : display_(native.display), window_(native.window), visual_(visual), layout_(layout),
          gc_(XCreateGC(native.display, native.window, 0, nullptr)) {}
    // Another presenter for the same window.
    PresenterBase(const PresenterBase& other)
        : PresenterBase(X11Window{other.display_, other.window_}, other.visual_, other.layout_) {}
    ~PresenterBase() override { XFreeGC(display_, gc_); }
    PresenterBase& operator=(const PresenterBase&) = delete;

protected:
    // Reads the current read framebuffer into the image, row by row at the image's own pitch.
    void Read(XImage* image, int width, int height) {
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.PixelStorei(GL_PACK_ROW_LENGTH, image->bytes_per_line / (image->bits_per_pixel / 8));
        gl.ReadPixels(0, 0, width, height, layout_.readFormat, layout_.readType, image->data);
    }

    Display* display_;
    ::Window window_;
    XVisualInfo visual_;
    const PixelLayout& layout_;
    GC gc_;
};

// Images through the X connection: Xlib copies each into its requests before returning.
class PlainPresenter final : public PresenterBase {
public:
    using PresenterBase::PresenterBase;
    explicit PlainPresenter(const PresenterBase& other) : PresenterBase(other) {}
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

// Images through one piece of shared memory, handed to the display as a file descriptor over
// the connection's socket. The display maps exactly the memory it was given, whatever IPC
// namespace it runs in; a segment named by its System V identifier would be looked up in the
// display's own namespace, where the same identifier can name another process's memory.
//
// The display copies from the memory while it handles the put request, so the memory is not
// written again before that request has been handled: a frame is never shown half-written. Each
// put asks for the display's completion event, which the event pump reads long before the next
// frame a refresh period later; reading it tells Xlib that the request is done. Only if it has
// not come yet does a round trip wait for the display.
class SharedPresenter final : public PresenterBase {
public:
    SharedPresenter(const X11Window& native, XVisualInfo visual, const PixelLayout& layout,
                    bool verbose)
        : PresenterBase(native, visual, layout), verbose_(verbose) {}
    ~SharedPresenter() override { Release(); }

    // Makes the memory for width x height and hands it to the display; false, with the
    // display's reason in note, when it refuses it.
    bool Make(int width, int height, std::string* note) {
        Release();
        image_ = XShmCreateImage(display_, visual_.visual, static_cast<unsigned>(visual_.depth),
                                 ZPixmap, nullptr, &segment_, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height));
        if (image_ == nullptr) {
            *note = "no shared-memory image could be made";
            return false;
        }
        size_ = static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(height);
        const int fd = memfd_create("quorvel-frame", MFD_CLOEXEC);
        void* memory = MAP_FAILED;
        if (fd >= 0 && ftruncate(fd, static_cast<off_t>(size_)) == 0) {
            memory = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        }
        if (memory == MAP_FAILED) {
            if (fd >= 0) {
                close(fd);
            }
            XDestroyImage(image_);
            image_ = nullptr;
            *note = std::string("no shared memory could be had (") + std::strerror(errno) + ")";
            return false;
        }
        segment_.shmid = -1;
        segment_.shmaddr = static_cast<char*>(memory);
        segment_.readOnly = True;
        image_->data = segment_.shmaddr;
        // The connection sends the descriptor and closes it; the display's reply or error
        // comes back before the memory is used.
        xcb_connection_t* connection = XGetXCBConnection(display_);
        segment_.shmseg = xcb_generate_id(connection);
        xcb_generic_error_t* error = xcb_request_check(
            connection, xcb_shm_attach_fd_checked(connection, segment_.shmseg, fd, 1));
        attached_ = error == nullptr;
        if (!attached_) {
            *note = "the display refused the shared memory (X error " +
                    std::to_string(error->error_code) + ")";
            std::free(error);
            Release();
            return false;
        }
        return true;
    }

    bool Show(int width, int height) override {
        if (fallback_ != nullptr) {
            return fallback_->Show(width, height);
        }
        if (image_ == nullptr || image_->width != width || image_->height != height) {
            std::string note;
            if (!Make(width, height, &note)) {
                // Refused at a new size: the frames go through the connection from now on.
                if (verbose_) {
                    NotePresent(note);
                    NotePresent("images through the connection");
                }
                fallback_ = std::make_unique<PlainPresenter>(*this);
                return fallback_->Show(width, height);
            }
        } else if (pending_ && LastKnownRequestProcessed(display_) < putRequest_) {
            XSync(display_, False); // the last put is handled: the memory is free
        }
        Read(image_, width, height);
        putRequest_ = NextRequest(display_);
        XShmPutImage(display_, window_, gc_, image_, 0, 0, 0, 0, static_cast<unsigned>(width),
                     static_cast<unsigned>(height), True);
        XFlush(display_);
        pending_ = true;
        return true;
    }

    bool Shared() const override { return fallback_ == nullptr; }

private:
    void Release() {
        if (image_ == nullptr) {
            return;
        }
        if (attached_) {
            XShmDetach(display_, &segment_);
            XSync(display_, False);
        }
        munmap(segment_.shmaddr, size_);
        XDestroyImage(image_); // the pixels are the shared memory's, which it leaves alone
        image_ = nullptr;
        attached_ = false;
        pending_ = false;
    }

    XShmSegmentInfo segment_{};
    XImage* image_ = nullptr;
    std::size_t size_ = 0;
    bool attached_ = false;
    bool pending_ = false;
    unsigned long putRequest_ = 0; // the serial number of the last put
    bool verbose_;
    std::unique_ptr<PlainPresenter> fallback_;
};

// Why shared memory cannot be handed to this display by file descriptor, or empty when it can:
// the display needs MIT-SHM 1.2, and the connection a local socket, the only kind that carries
// descriptors (over TCP one would be dropped on the way, and the display refuse the request).
std::string SharedMemoryObstacle(Display* display) {
    int major = 0;
    int minor = 0;
    Bool pixmaps = False;
    if (!XShmQueryExtension(display) || !XShmQueryVersion(display, &major, &minor, &pixmaps)) {
        return "the display has no MIT-SHM";
    }
    if (major < 1 || (major == 1 && minor < 2)) {
        return "the display's MIT-SHM " + std::to_string(major) + "." + std::to_string(minor) +
               " cannot take memory by file descriptor";
    }
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(ConnectionNumber(display), reinterpret_cast<sockaddr*>(&address), &length) !=
            0 ||
        address.ss_family != AF_UNIX) {
        return "the display connection is not a local socket, which alone can pass shared memory";
    }
    return {};
}

} // namespace

std::unique_ptr<ImagePresenter> MakeX11Presenter(SDL_Window* window, bool shared, bool verbose,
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
        *note = SharedMemoryObstacle(native.display);
        if (note->empty()) {
            auto presenter = std::make_unique<SharedPresenter>(native, visual, *layout, verbose);
            int width = 0;
            int height = 0;
            SDL_GetWindowSize(window, &width, &height);
            if (presenter->Make(width > 0 ? width : 1, height > 0 ? height : 1, note)) {
                return presenter;
            }
        }
    }
    return std::make_unique<PlainPresenter>(native, visual, *layout);
}

} // namespace platform
