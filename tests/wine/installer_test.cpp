// The Windows installer under Wine, in a prefix of its own, as a user meets it: installed
// silently with the README, the release notes and the licence, and an Apps list entry with its
// standard fields; the program started from its Start-menu shortcut shows the scene on a private
// virtual display and ends when its window is closed; the uninstaller from the Apps list's
// entry, run silently, leaves nothing behind: no files, no shortcut, no registry entry. Installed
// over another version, it replaces an older one and keeps a newer one unless told otherwise.
#include <gtest/gtest.h>

#include "running_program.h"
#include "screenshots.h"
#include "test_window_manager.h"
#include "xharness.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using xharness::ChildProcess;
namespace fs = std::filesystem;

// Set by the build: whether Wine is installed, the installer (empty when the build names no
// Windows build tree), the Wine launcher, and the prefix the test may remake at will.
constexpr bool HaveWine = QUORVEL_HAVE_WINE;
const std::string Installer = QUORVEL_WINDOWS_INSTALLER;
const std::string WineRun = QUORVEL_WINE_RUN;
const fs::path Prefix = QUORVEL_INSTALLER_PREFIX;

const std::string UninstallKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                                 "Quorvel";

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// What an installation could leave in the prefix: every file and folder of drive C:, and every
// registry key and value that names the program. The temporary folder is left out: NSIS
// uninstallers run from a copy of themselves there, which Windows deletes at the next restart
// (its folder stays until the temporary files are cleaned up), as it does on Windows.
struct PrefixContents {
    std::set<std::string> files;
    std::set<std::string> registry;
};

PrefixContents Contents() {
    PrefixContents contents;
    const fs::path drive = Prefix / "drive_c";
    for (auto it = fs::recursive_directory_iterator(drive);
         it != fs::recursive_directory_iterator(); ++it) {
        const std::string path = fs::relative(it->path(), drive).generic_string();
        if (std::regex_match(path, std::regex("users/[^/]+/Temp/.+"))) {
            continue;
        }
        contents.files.insert(path);
    }
    // The registry files that the Wine server writes when it exits; keys carry a time stamp.
    for (const char* file : {"system.reg", "user.reg"}) {
        std::ifstream in(Prefix / file);
        for (std::string line; std::getline(in, line);) {
            if (Lower(line).find("quorvel") == std::string::npos) {
                continue;
            }
            if (line.rfind("[", 0) == 0) {
                line = line.substr(0, line.find(']') + 1);
            }
            contents.registry.insert(xharness::Concat(std::string(file), ": ", line));
        }
    }
    return contents;
}

std::string Difference(const std::set<std::string>& before, const std::set<std::string>& after) {
    std::vector<std::string> added;
    std::vector<std::string> removed;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::back_inserter(removed));
    std::string text;
    for (const auto& entry : added) {
        text.append("  + ").append(entry).append("\n");
    }
    for (const auto& entry : removed) {
        text.append("  - ").append(entry).append("\n");
    }
    return text;
}

// The program's shortcut in a Start-menu folder of the prefix (all users' or the user's).
std::optional<fs::path> FindShortcut() {
    for (const auto& entry : fs::recursive_directory_iterator(Prefix / "drive_c")) {
        if (entry.path().generic_string().ends_with("/Start Menu/Programs/Quorvel/Quorvel.lnk")) {
            return entry.path();
        }
    }
    return std::nullopt;
}

class WindowsInstaller : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveWine) {
            GTEST_SKIP() << "Wine is not installed (bash scripts/deps.sh test installs it)";
        }
        if (Installer.empty()) {
            GTEST_SKIP() << "no Windows build tree given: configure with "
                         << "-DQUORVEL_WINDOWS_BUILD_DIR=<the windows preset's build folder> (the "
                         << "dev and release presets give build/windows)";
        }
        if (!fs::exists(Installer)) {
            GTEST_SKIP() << Installer << " is missing: make the windows preset's packages first "
                         << "(cmake --build --preset windows --target package)";
        }
        ASSERT_NO_FATAL_FAILURE(StartTestWindowManager(windowManager_, display_.Name()));
        // A fresh prefix, so that everything in it after the uninstall is compared with what
        // was there before the install.
        StopWine();
        fs::remove_all(Prefix);
        ASSERT_EQ(WineTool({WineRun, Prefix.string(), "--create"}, 180s), 0);
        StopWine();
    }

    void TearDown() override {
        if (!IsSkipped()) {
            StopWine();
        }
    }

    // Runs a program of the prefix (through the Wine launcher) or a Wine tool to its end, on
    // the test's display; returns its exit code and keeps what it wrote to standard error.
    std::optional<int> WineTool(std::vector<std::string> argv,
                                std::chrono::milliseconds timeout = 60s) {
        ChildProcess tool(
            std::move(argv),
            {{"WINEPREFIX", Prefix.string()}, {"WINEDEBUG", "-all"}, {"DISPLAY", display_.Name()}});
        const auto code = tool.WaitExit(timeout);
        lastStderr_ = tool.CapturedStderr();
        return code;
    }

    // What reg query prints for the key, or nothing when the key does not exist.
    std::optional<std::string> RegQuery(const std::string& key) {
        const fs::path answer = Prefix.parent_path() / "reg-query.txt";
        ChildProcess shell({"sh", "-c", "\"$0\" \"$1\" reg query \"$2\" >\"$3\"", WineRun,
                            Prefix.string(), key, answer.string()},
                           {{"DISPLAY", display_.Name()}});
        if (shell.WaitExit(60s) != 0) {
            return std::nullopt;
        }
        std::ifstream in(answer);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Ends the prefix's Wine processes (none should be left) and waits for its server to
    // write the registry and exit.
    void StopWine() {
        WineTool({"wineserver", "-k"});
        WineTool({"wineserver", "-w"});
    }

    // Waits until every Wine process of the prefix has ended by itself, and its server too.
    bool WineDone() { return WineTool({"wineserver", "-w"}, 60s) == 0; }

    Display* conn() { return display_.Connection(); }

    xharness::VirtualDisplay display_;
    std::optional<ChildProcess> windowManager_;
    std::string lastStderr_;
};

TEST_F(WindowsInstaller, InstallsStartsFromTheStartMenuAndUninstallsWithoutTrace) {
    const PrefixContents before = Contents();

    // Install silently, as an administrator's deployment does.
    ASSERT_EQ(WineTool({WineRun, Prefix.string(), Installer, "/S"}), 0) << lastStderr_;
    ASSERT_TRUE(WineDone());
    const fs::path folder = Prefix / "drive_c/Program Files/Quorvel";
    for (const char* file : {"quorvel.exe", "README.md", "NEWS.md", "LICENSE", "Uninstall.exe"}) {
        EXPECT_TRUE(fs::is_regular_file(folder / file)) << (folder / file) << " not installed";
    }
    const auto shortcut = FindShortcut();
    ASSERT_TRUE(shortcut) << "no Start-menu shortcut Quorvel\\Quorvel.lnk";
    EXPECT_TRUE(fs::is_regular_file(shortcut->parent_path() / "Uninstall.lnk"));

    // The Apps list's entry: its standard fields, the publisher as the program's version
    // information names it, and the commands that uninstall, with and without questions.
    const auto entry = RegQuery(UninstallKey);
    ASSERT_TRUE(entry) << "no uninstall entry " << UninstallKey;
    const std::string folderText = "C:\\\\Program Files\\\\Quorvel";
    for (const std::string& field :
         {std::string("DisplayName +REG_SZ +Quorvel"),
          std::string("DisplayVersion +REG_SZ +" QUORVEL_VERSION_TEXT),
          std::string("Publisher +REG_SZ +" QUORVEL_PUBLISHER_TEXT),
          std::string("URLInfoAbout +REG_SZ +" QUORVEL_HOMEPAGE_TEXT),
          xharness::Concat("InstallLocation +REG_SZ +", folderText),
          std::string("EstimatedSize +REG_DWORD +0x[0-9a-f]*[1-9a-f][0-9a-f]*"),
          xharness::Concat("[^t]UninstallString +REG_SZ +\"", folderText,
                           "\\\\Uninstall\\.exe\"")}) {
        EXPECT_TRUE(std::regex_search(*entry, std::regex(xharness::Concat(field, "\r?\n"))))
            << "no " << field << " in:\n"
            << *entry;
    }
    std::smatch uninstall;
    ASSERT_TRUE(std::regex_search(
        *entry, uninstall, std::regex("QuietUninstallString +REG_SZ +\"([^\"\r\n]+)\" /S\r?\n")))
        << *entry;

    // Start it as a user does, from the shortcut; it shows the scene and ends with its window.
    {
        ChildProcess program(
            {WineRun, Prefix.string(), "start", "/wait", "/unix", shortcut->string()},
            {{"DISPLAY", display_.Name()}, {"WINEPREFIX", Prefix.string()}});
        Window window = 0;
        ASSERT_TRUE(testsupport::FindWindow(conn(), "Quorvel", program, window, 120s));
        EXPECT_TRUE(testsupport::WaitForTriangle(conn(), window, {.timeout = 15s}))
            << "the installed program's window";
        xharness::RequestClose(conn(), window);
        EXPECT_TRUE(testsupport::ExitsWith(program, 0));
    }
    ASSERT_TRUE(WineDone());

    // Uninstall with the entry's command that asks no questions.
    ASSERT_EQ(WineTool({WineRun, Prefix.string(), uninstall[1].str(), "/S"}), 0) << lastStderr_;
    ASSERT_TRUE(WineDone()) << "the uninstaller did not end";
    EXPECT_FALSE(RegQuery(UninstallKey)) << "the uninstall entry is still there";

    const PrefixContents after = Contents();
    EXPECT_EQ(before.files, after.files) << "files of drive C: changed:\n"
                                         << Difference(before.files, after.files);
    EXPECT_EQ(before.registry, after.registry) << "registry entries naming the program changed:\n"
                                               << Difference(before.registry, after.registry);
}

// Over an installed Quorvel that says it is newer, the interactive installer asks first, naming
// both versions, and a silent one keeps it and fails with exit code 2; over an older one, the
// installer replaces it without asking.
TEST_F(WindowsInstaller, ReplacesAnOlderVersionAndKeepsANewerOne) {
    ASSERT_EQ(WineTool({WineRun, Prefix.string(), Installer, "/S"}), 0) << lastStderr_;
    ASSERT_TRUE(WineDone());
    const fs::path program = Prefix / "drive_c/Program Files/Quorvel/quorvel.exe";
    const auto claimVersion = [&](const std::string& version) {
        ASSERT_EQ(WineTool({WineRun, Prefix.string(), "reg", "add", UninstallKey, "/v",
                            "DisplayVersion", "/d", version, "/f"}),
                  0)
            << lastStderr_;
        ASSERT_TRUE(WineDone());
    };
    const auto installedVersion = [&] {
        std::smatch version;
        const auto entry = RegQuery(UninstallKey).value_or("");
        return std::regex_search(entry, version, std::regex("DisplayVersion +REG_SZ +([^\r\n]+)"))
                   ? version[1].str()
                   : std::string("none");
    };

    ASSERT_NO_FATAL_FAILURE(claimVersion("99.0.0"));
    {
        // Wine's message box trace (+msgbox) carries the box's text, with \n as two characters.
        ChildProcess installer({WineRun, Prefix.string(), Installer},
                               {{"WINEPREFIX", Prefix.string()},
                                {"WINEDEBUG", "-all,+msgbox"},
                                {"DISPLAY", display_.Name()}});
        const std::string question =
            "Quorvel 99.0.0 is installed, which is newer than Quorvel " QUORVEL_VERSION_TEXT
            " of this installer.\\n\\nReplace Quorvel 99.0.0 with the older "
            "Quorvel " QUORVEL_VERSION_TEXT "?";
        EXPECT_TRUE(xharness::WaitUntil(
            [&] { return installer.CapturedStderr().find(question) != std::string::npos; }, 120s))
            << "the installer did not ask \"" << question << "\"; Wine said:\n"
            << installer.CapturedStderr();
        StopWine();
    }
    EXPECT_EQ(WineTool({WineRun, Prefix.string(), Installer, "/S"}), 2)
        << "a silent installation over a newer version did not fail with exit code 2";
    ASSERT_TRUE(WineDone());
    EXPECT_EQ(installedVersion(), "99.0.0");
    EXPECT_TRUE(fs::is_regular_file(program));

    ASSERT_NO_FATAL_FAILURE(claimVersion("0.9.0"));
    EXPECT_EQ(WineTool({WineRun, Prefix.string(), Installer, "/S"}), 0) << lastStderr_;
    ASSERT_TRUE(WineDone());
    EXPECT_EQ(installedVersion(), QUORVEL_VERSION_TEXT);
    EXPECT_TRUE(fs::is_regular_file(program));
}

} // namespace
