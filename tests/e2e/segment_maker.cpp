// Makes a System V shared-memory segment of the size given, fills it with grey and leaves it
// behind, in the IPC namespace it runs in; prints its identifier. The desktop checks run it in
// an X server's namespace, so that the server holds a segment of another process's under the
// identifier a client in a namespace of its own would give its first segment.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: segment_maker BYTES\n");
        return 2;
    }
    const std::size_t size = std::strtoul(argv[1], nullptr, 10);
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0666);
    void* memory = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (memory == reinterpret_cast<void*>(-1)) {
        std::perror("segment_maker");
        return 1;
    }
    std::memset(memory, 0x80, size);
    shmdt(memory);
    std::printf("%d\n", id);
    return 0;
}
