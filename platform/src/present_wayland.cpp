#include "present_wayland.h"

#include <wayland-client.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <cstring>

#include "gl.h"
#include "wayland_window.h"

namespace platform {
namespace {

// Binds the compositor's wl_shm on a queue of its own, so that the round trip dispatches none
// of SDL's events; the proxy then moves to the display's default queue, where SDL's reading of
// events dispatches the buffers' release events too.
struct ShmBinding {
    wl_shm* shm = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* binding = static_cast<ShmBinding*>(data);
    if (binding->shm == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0) {
        binding->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener RegistryListener = {OnGlobal, OnGlobalRemove};

wl_shm* BindShm(wl_display* display) {
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    ShmBinding binding;
    wl_registry_add_listener(registry, &RegistryListener, &binding);
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapper);
    if (binding.shm != nullptr) {
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(binding.shm), nullptr);
    }
    wl_event_queue_destroy(queue);
    return binding.shm;
}

// One buffer of the pool: busy from its attachment until the compositor releases it.
struct Buffer {
    wl_buffer* buffer = nullptr;
    unsigned char* pixels = nullptr;
    bool busy = false;
};

void OnRelease(void* data, wl_buffer*) {
    static_cast<Buffer*>(data)->busy = false;
}

const wl_buffer_listener BufferListener = {OnRelease};

class WaylandPresenter final : public ImagePresenter {
public:
    WaylandPresenter(SDL_Window* window, const WaylandSurface& native, wl_shm* shm, bool paced)
        : window_(window), display_(native.display), surface_(native.surface), shm_(shm),
          paced_(paced) {}

    ~WaylandPresenter() override {
        Release();
        wl_shm_destroy(shm_);
    }

    WaylandPresenter(const WaylandPresenter&) = delete;
    WaylandPresenter& operator=(const WaylandPresenter&) = delete;

    bool Show(int width, int height) override {
        if ((width != width_ || height != height_) && !Make(width, height)) {
            return false;
        }
        Buffer* buffer = FreeBuffer();
        if (buffer == nullptr) {
            return false; // the compositor holds both
        }
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.PixelStorei(GL_PACK_ROW_LENGTH, width);
        gl.ReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, buffer->pixels);
        wl_surface_attach(surface_, buffer->buffer, 0, 0);
        wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
        buffer->busy = true;
        if (paced_) {
            RequestFrame(window_);
            lastRequest_ = Clock::now();
        }
        wl_surface_commit(surface_);
        wl_display_flush(display_);
        return true;
    }

    // A frame request now and then, not every frame: each commit has the compositor go through
    // a frame of its own (measured on sway: 4x the processor time of the X11 path, which puts
    // nothing), while the refresh pacer keeps the pace in between. The request still tells
    // within a fraction of a second when the compositor stops showing the window.
    void Unchanged() override {
        if (paced_ && Clock::now() - lastRequest_ >= UnchangedFrameRequestInterval) {
            CommitFrameRequest(window_);
            lastRequest_ = Clock::now();
        }
    }

    bool Shared() const override { return true; }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr int BufferCount = 2;
    static constexpr std::chrono::milliseconds ReleaseWait{1000};

    // A pool of memory for two buffers of this size, each a frame in XRGB8888, top row first.
    bool Make(int width, int height) {
        Release();
        const std::size_t stride = static_cast<std::size_t>(width) * 4;
        const std::size_t frame = stride * static_cast<std::size_t>(height);
        const std::size_t size = frame * BufferCount;
        const int fd = memfd_create("quorvel-frames", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
            if (fd >= 0) {
                close(fd);
            }
            return false;
        }
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory == MAP_FAILED) {
            close(fd);
            return false;
        }
        // The pool keeps its own mapping of the memory; the descriptor is not needed after.
        wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(size));
        close(fd);
        for (int i = 0; i < BufferCount; ++i) {
            Buffer& buffer = buffers_[i];
            buffer.buffer = wl_shm_pool_create_buffer(
                pool, static_cast<int32_t>(frame * static_cast<std::size_t>(i)), width, height,
                static_cast<int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
            buffer.pixels = static_cast<unsigned char*>(memory) + frame * i;
            buffer.busy = false;
            wl_buffer_add_listener(buffer.buffer, &BufferListener, &buffer);
        }
        wl_shm_pool_destroy(pool); // the buffers keep what they need of it
        memory_ = memory;
        size_ = size;
        width_ = width;
        height_ = height;
        return true;
    }

    // Destroying a buffer the compositor still shows is allowed: it keeps its own copy or
    // mapping, and a release for it is never delivered.
    void Release() {
        for (Buffer& buffer : buffers_) {
            if (buffer.buffer != nullptr) {
                wl_buffer_destroy(buffer.buffer);
            }
            buffer = Buffer{};
        }
        if (memory_ != nullptr) {
            munmap(memory_, size_);
        }
        memory_ = nullptr;
        width_ = 0;
        height_ = 0;
    }

    // A buffer the compositor does not hold, waiting for a release where it holds both. It
    // normally lets go of the older one as soon as it has the newer, but sway keeps a new
    // window's first buffer until it has placed the window (measured: 190 ms); frames paced by
    // frame callbacks never wait here.
    Buffer* FreeBuffer() {
        const Clock::time_point deadline = Clock::now() + ReleaseWait;
        for (;;) {
            for (Buffer& buffer : buffers_) {
                if (!buffer.busy) {
                    return &buffer;
                }
            }
            if (wl_display_prepare_read(display_) != 0) {
                wl_display_dispatch_pending(display_);
                continue;
            }
            wl_display_flush(display_);
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd readable{wl_display_get_fd(display_), POLLIN, 0};
            if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
                wl_display_cancel_read(display_);
                return nullptr;
            }
            wl_display_read_events(display_);
            wl_display_dispatch_pending(display_);
        }
    }

    SDL_Window* window_;
    wl_display* display_;
    wl_surface* surface_;
    wl_shm* shm_;
    bool paced_;
    Buffer buffers_[BufferCount];
    void* memory_ = nullptr;
    std::size_t size_ = 0;
    int width_ = 0;
    int height_ = 0;
    Clock::time_point lastRequest_{};
};

} // namespace

std::unique_ptr<ImagePresenter> MakeWaylandPresenter(SDL_Window* window, bool paced,
                                                     std::string* note) {
    WaylandSurface native;
    if (!WaylandSurfaceOf(window, &native)) {
        *note = "the window is not a Wayland window";
        return nullptr;
    }
    wl_shm* shm = BindShm(native.display);
    if (shm == nullptr) {
        *note = "the compositor offers no shared memory (wl_shm)";
        return nullptr;
    }
    return std::make_unique<WaylandPresenter>(window, native, shm, paced);
}

} // namespace platform
