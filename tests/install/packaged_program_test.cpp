// The program as its Debian package installs it, running on a private virtual display: every
// library it has mapped once it draws, those it opened at run time (EGL, OpenGL, the Mesa
// drivers) included, comes from a package that the package's Depends reach, directly or through
// the dependencies of what is installed; and its window's class is the one the desktop entry
// names, so that task bars put the window under the program's entry.
#include <gtest/gtest.h>

#include "desktop_entry.h"
#include "running_program.h"
#include "screenshots.h"
#include "xharness.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Set by the build: the folder install.packages makes the packages in, and a scratch folder.
const fs::path PackagesDir = QUORVEL_PACKAGES_DIR;
const fs::path WorkDir = QUORVEL_WORK_DIR;

// Quotes a word for the shell.
std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'') {
            quoted.append("'\\''");
        } else {
            quoted.push_back(c);
        }
    }
    return quoted.append("'");
}

// Runs a shell command; its standard output, or nothing when it exits non-zero (and failOk is
// false). Standard error is discarded.
std::optional<std::string> Shell(const std::string& command, bool failOk = false) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(
        popen(xharness::Concat(command, " 2>/dev/null").c_str(), "r"), pclose);
    if (!pipe) {
        return std::nullopt;
    }
    std::string out;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
        out.append(buffer.data(), n);
    }
    const int status = pclose(pipe.release());
    if (!failOk && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
        return std::nullopt;
    }
    return out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

// "libfoo:amd64" -> "libfoo"; packages of another architecture give "".
std::string NativeName(const std::string& qualified, const std::string& arch) {
    const auto colon = qualified.find(':');
    if (colon == std::string::npos) {
        return qualified;
    }
    const std::string qualifier = qualified.substr(colon + 1);
    return qualifier == arch || qualifier == "all" || qualifier == "any"
               ? qualified.substr(0, colon)
               : "";
}

// The package names of a Depends-style field: each group of alternatives ("a | b (>= 1)"),
// names only.
std::vector<std::vector<std::string>> Relations(const std::string& field, const std::string& arch) {
    static const std::regex name(R"(^\s*([a-z0-9][a-z0-9+.-]*(:[a-z0-9]+)?))");
    std::vector<std::vector<std::string>> groups;
    for (const auto& group : Split(field, ',')) {
        std::vector<std::string> alternatives;
        for (const auto& alternative : Split(group, '|')) {
            std::smatch match;
            if (std::regex_search(alternative, match, name)) {
                if (auto plain = NativeName(match[1].str(), arch); !plain.empty()) {
                    alternatives.push_back(plain);
                }
            }
        }
        if (!alternatives.empty()) {
            groups.push_back(alternatives);
        }
    }
    return groups;
}

// What dpkg knows of the installed packages of the native architecture.
struct InstalledPackages {
    std::map<std::string, std::vector<std::vector<std::string>>> depends;
    std::map<std::string, std::vector<std::string>> providers; // virtual name -> packages
    std::vector<std::string> essential;
};

InstalledPackages ReadInstalled(const std::string& arch) {
    InstalledPackages installed;
    const auto out = Shell("dpkg-query -W -f='${binary:Package}\\t${db:Status-Abbrev}\\t"
                           "${Essential}\\t${Provides}\\t${Depends}, ${Pre-Depends}\\n'");
    for (const auto& line : Lines(out.value_or(""))) {
        const auto fields = Split(line, '\t');
        if (fields.size() < 5 || fields[1].rfind("ii", 0) != 0) {
            continue;
        }
        const std::string name = NativeName(fields[0], arch);
        if (name.empty()) {
            continue;
        }
        installed.depends[name] = Relations(fields[4], arch);
        for (const auto& provided : Relations(fields[3], arch)) {
            installed.providers[provided.front()].push_back(name);
        }
        if (fields[2] == "yes") {
            installed.essential.push_back(name);
        }
    }
    return installed;
}

// Every installed package that the relations reach: an alternative counts when it is installed
// or provided by an installed package; Essential packages are always there and count too.
std::set<std::string> Closure(const std::vector<std::vector<std::string>>& roots,
                              const InstalledPackages& installed) {
    std::set<std::string> reached;
    std::deque<std::string> queue(installed.essential.begin(), installed.essential.end());
    const auto follow = [&](const std::vector<std::vector<std::string>>& groups) {
        for (const auto& group : groups) {
            for (const auto& name : group) {
                queue.push_back(name);
                if (const auto it = installed.providers.find(name);
                    it != installed.providers.end()) {
                    queue.insert(queue.end(), it->second.begin(), it->second.end());
                }
            }
        }
    };
    follow(roots);
    while (!queue.empty()) {
        const std::string name = queue.front();
        queue.pop_front();
        const auto it = installed.depends.find(name);
        if (it == installed.depends.end() || !reached.insert(name).second) {
            continue;
        }
        follow(it->second);
    }
    return reached;
}

// The files a process has mapped (not its anonymous or shared-memory mappings).
std::set<std::string> MappedFiles(pid_t pid) {
    std::set<std::string> files;
    std::ifstream maps(xharness::Concat("/proc/", std::to_string(pid), "/maps"));
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.find(" /");
        if (slash == std::string::npos || line.find(" (deleted)") != std::string::npos) {
            continue;
        }
        const std::string path = line.substr(slash + 1);
        std::error_code error;
        if (fs::is_regular_file(path, error)) {
            files.insert(path);
        }
    }
    return files;
}

// The package owning each file, as dpkg's database names it; files no package owns are left
// out. Merged-/usr systems record the files of /lib, /bin and /sbin under those names, though
// the program maps them under /usr.
std::map<std::string, std::string> Owners(const std::set<std::string>& paths,
                                          const std::string& arch) {
    std::map<std::string, std::string> owners;
    for (const bool merged : {false, true}) {
        std::map<std::string, std::string> asked; // name in dpkg's database -> mapped path
        std::string command = "dpkg -S";
        for (const auto& path : paths) {
            if (owners.count(path) == 0 && (!merged || path.rfind("/usr/", 0) == 0)) {
                const std::string name = merged ? path.substr(4) : path;
                asked[name] = path;
                command.append(" ").append(Quoted(name));
            }
        }
        if (asked.empty()) {
            break;
        }
        // "pkg1:arch, pkg2:arch: path" per line; the first owner of the native architecture.
        for (const auto& line : Lines(Shell(command, true).value_or(""))) {
            const auto colon = line.find(": /");
            const auto it =
                colon == std::string::npos ? asked.end() : asked.find(line.substr(colon + 2));
            if (line.rfind("diversion ", 0) == 0 || it == asked.end()) {
                continue;
            }
            for (auto owner : Split(line.substr(0, colon), ',')) {
                owner.erase(0, owner.find_first_not_of(' '));
                if (auto name = NativeName(owner, arch); !name.empty()) {
                    owners.emplace(it->second, name);
                    break;
                }
            }
        }
    }
    return owners;
}

bool IsSharedObject(const std::string& path) {
    return path.find(".so") != std::string::npos;
}

// Unpacks the program's package, runs it on a private display until it draws, and keeps what
// the tests look at: the libraries it mapped and its window's class.
class PackagedProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const auto& entry : fs::directory_iterator(PackagesDir)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("quorvel_", 0) == 0 && entry.path().extension() == ".deb") {
                deb_ = entry.path();
            }
        }
        if (deb_.empty()) {
            problem_ = xharness::Concat("no quorvel_*.deb in ", PackagesDir.string(),
                                        " (install.packages)");
            return;
        }
        arch_ = Shell("dpkg --print-architecture").value_or("");
        arch_.erase(arch_.find_last_not_of('\n') + 1);
        // Each test runs in a process of its own, possibly beside the other: one tree each.
        root_ = WorkDir / std::to_string(getpid());
        const fs::path& root = root_;
        fs::remove_all(root);
        fs::create_directories(root);
        if (!Shell(xharness::Concat("dpkg-deb -x ", Quoted(deb_.string()), " ",
                                    Quoted(root.string())))) {
            problem_ = xharness::Concat("dpkg-deb -x ", deb_.string(), " failed");
            return;
        }
        desktop_ = root / "usr/share/applications/quorvel.desktop";
        depends_ = Shell(xharness::Concat("dpkg-deb --field ", Quoted(deb_.string()), " Depends"))
                       .value_or("");

        xharness::VirtualDisplay display;
        xharness::ChildProcess program({(root / "usr/bin/quorvel").string()},
                                       {{"DISPLAY", display.Name()}});
        Window window = 0;
        const auto found =
            testsupport::FindWindow(display.Connection(), "Quorvel", program, window);
        if (!found) {
            problem_ = xharness::Concat("the packaged program showed no window: ", found.message());
            return;
        }
        // Once a frame is on the window, the drivers are loaded.
        const auto drawn =
            testsupport::WaitForTriangle(display.Connection(), window, {.timeout = 15s});
        mapped_ = MappedFiles(program.Pid());
        windowClass_ = xharness::WindowClass(display.Connection(), window);
        testsupport::EndWithEscape(display.Connection(), window);
        exitCode_ = program.WaitExit(15s);
        if (!drawn) {
            problem_ = xharness::Concat("the packaged program drew no triangle: ", drawn.message(),
                                        "\nstandard error:\n", program.CapturedStderr());
        }
    }

    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    void SetUp() override { ASSERT_TRUE(problem_.empty()) << problem_; }

    static inline fs::path deb_;
    static inline fs::path root_;
    static inline fs::path desktop_;
    static inline std::string arch_;
    static inline std::string depends_;
    static inline std::set<std::string> mapped_;
    static inline std::string windowClass_;
    static inline std::optional<int> exitCode_;
    static inline std::string problem_;
};

TEST_F(PackagedProgram, EveryLibraryItLoadsComesFromWhatItsDependsReach) {
    const auto installed = ReadInstalled(arch_);
    const auto reached = Closure(Relations(depends_, arch_), installed);
    ASSERT_FALSE(mapped_.empty());
    const auto owners = Owners(mapped_, arch_);
    int libraries = 0;
    for (const auto& path : mapped_) {
        if (path.rfind("/usr/", 0) != 0 && path.rfind("/lib", 0) != 0) {
            continue; // the program itself, caches in the home folder
        }
        const auto found = owners.find(path);
        const std::string owner = found != owners.end() ? found->second : "";
        if (owner.empty()) {
            // A shared library that no package owns was installed by hand: the package's users
            // would not have it. Data files generated on the machine (locale archives, caches)
            // belong to no package either.
            EXPECT_FALSE(IsSharedObject(path)) << path << " belongs to no installed package";
            continue;
        }
        libraries += IsSharedObject(path);
        EXPECT_TRUE(reached.count(owner))
            << path << " comes from " << owner << ", which the package's Depends (" << depends_
            << ") do not reach";
    }
    // EGL, OpenGL and a Mesa driver (swrast_dri.so, iris_dri.so, ...) are opened at run time:
    // they are among what was seen.
    for (const char* library : {"libEGL.so", "libGL.so", "_dri.so"}) {
        EXPECT_TRUE(std::any_of(mapped_.begin(), mapped_.end(),
                                [&](const std::string& path) {
                                    return fs::path(path).filename().string().find(library) !=
                                           std::string::npos;
                                }))
            << "no " << library << " was mapped: the check did not see the run-time libraries";
    }
    std::cout << mapped_.size() << " mapped files, " << libraries << " of them shared objects "
              << "from packages; " << reached.size() << " packages in the Depends' closure\n";
    EXPECT_EQ(exitCode_, 0);
}

TEST_F(PackagedProgram, WindowClassIsTheDesktopEntrysStartupWMClass) {
    const std::string startupClass = testsupport::DesktopEntryValue(desktop_, "StartupWMClass");
    EXPECT_FALSE(startupClass.empty()) << desktop_ << " has no StartupWMClass";
    EXPECT_EQ(windowClass_, startupClass);
}

} // namespace
