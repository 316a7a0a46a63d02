// Linux entry: the C runtime starts the process as usual, then hands over to the application.
// As Linux users expect of any program, --help and --version (or -h and -V) are answered first,
// before anything of the application or its platform starts (no window, no display needed), and
// any other argument is refused. The Windows build reads no command line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app.h"
#include "text.h"

namespace {

int Print(const char* text) {
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s%s\n", CannotWriteText, std::strerror(errno));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc <= 1) {
        AppEntry();
    }
    const std::string_view first = argv[1];
    const bool help = first == "-h" || first == "--help";
    const bool version = first == "-V" || first == "--version";
    if (argc == 2 && help) {
        return Print(HelpText);
    }
    if (argc == 2 && version) {
        return Print(VersionText);
    }
    // The first argument that does not belong: an unknown one, or one after a known option.
    const char* refused = help || version ? argv[2] : argv[1];
    std::fprintf(stderr, "%s%s\n%s", UnknownArgumentText, refused, UsageText);
    return 2;
}
