// The desktop-entry reader gives a key of the main group only, as task bars and launchers read
// it.
#include <gtest/gtest.h>

#include "desktop_entry.h"
#include "param_case.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using testsupport::CaseName;
using testsupport::PrintTo;

// An entry whose other groups and comments hold the keys too, with other values.
constexpr const char* Entry = "# StartupWMClass=FromAComment\n"
                              "[Desktop Action New]\n"
                              "Name=FromAnAction\n"
                              "[Desktop Entry]\n"
                              "Name=Quorvel\n"
                              "Name[de]=Quorvel auf Deutsch\n"
                              "# Exec=FromAComment\n"
                              "Exec = quorvel --flag \n"
                              "Empty=\n"
                              "[Desktop Action Other]\n"
                              "StartupWMClass=FromAnotherAction\n";

struct KeyCase {
    const char* name;
    const char* key;
    // Expected result. The reader gives the same empty string for a key without a value and for a
    // missing key, so those cases look alike here.
    const char* value;
};

// In the Exec line the key is followed by a blank and the value has one on either side, so that
// case passes only if both halves are trimmed.
const KeyCase KeyCases[] = {
    {"MainGroupKey", "Name", "Quorvel"},
    {"LocalisedKey", "Name[de]", "Quorvel auf Deutsch"},
    {"SpacesAroundTheEqualsSign", "Exec", "quorvel --flag"},
    {"EmptyValue", "Empty", ""},
    {"OnlyInACommentOrAnotherGroup", "StartupWMClass", ""},
    {"Missing", "Icon", ""},
};

class DesktopEntryKey : public ::testing::TestWithParam<KeyCase> {
protected:
    // Written once for all the cases, which only read it. The temporary stream is closed at the
    // end of the statement, so the file is complete before the first case runs.
    static void SetUpTestSuite() { std::ofstream(Path()) << Entry; }
    static void TearDownTestSuite() { std::filesystem::remove(Path()); }
    // Setup, cases and teardown must all get the same path. The process id keeps test processes
    // running side by side in one directory from overwriting or removing each other's file.
    static std::filesystem::path Path() {
        return std::filesystem::current_path() /
               ("desktop-entry-" + std::to_string(getpid()) + ".desktop");
    }
};

TEST_P(DesktopEntryKey, IsReadFromTheMainGroupOnly) {
    EXPECT_EQ(testsupport::DesktopEntryValue(Path(), GetParam().key), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Keys, DesktopEntryKey, ::testing::ValuesIn(KeyCases), CaseName{});

TEST(DesktopEntryValue, IsEmptyForAFileThatIsNotThere) {
    EXPECT_EQ(testsupport::DesktopEntryValue("/nonexistent/quorvel.desktop", "Name"), "");
}

} // namespace
