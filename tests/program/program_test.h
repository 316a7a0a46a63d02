// Shared fixture of the program's tests: a fresh double and fresh program state for each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app.h"
#include "device.h"
#include "scene.h"
#include "param_case.h"
#include "platform_double.h"

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    static void ResetAll() {
        platform_double::Reset();
        ResetDeviceState();
        ResetAppState();
        ResetSceneState();
    }

    // A hidden window of a class on MainWindowProc, made outside the recorded trace.
    static HWND MakeWindow() {
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof(WNDCLASSEXA);
        windowClass.lpfnWndProc = MainWindowProc;
        windowClass.lpszClassName = "TESTCLASS";
        RegisterClassExA(&windowClass);
        HWND window = CreateWindowExA(0, "TESTCLASS", "", 0, 0, 0, 640, 480, NULL, NULL,
                                      platform_double::ModuleHandle(), NULL);
        platform_double::ClearTrace();
        return window;
    }
};

// Runs code until it ends the process; the exit code, or nothing if the code returned.
inline std::optional<UINT> ExitCodeOf(const std::function<void()>& code) {
    try {
        code();
    } catch (const platform_double::ProcessExit& exit) {
        return exit.code;
    }
    return std::nullopt;
}

// Every field of the presentation parameters, in declaration order, for comparison and printing.
inline auto Fields(const D3DPRESENT_PARAMETERS& p) {
    return std::make_tuple(
        p.BackBufferWidth, p.BackBufferHeight, static_cast<int>(p.BackBufferFormat),
        p.BackBufferCount, static_cast<int>(p.MultiSampleType), static_cast<int>(p.SwapEffect),
        platform_double::Arg(p.hDeviceWindow), p.Windowed, p.EnableAutoDepthStencil,
        static_cast<int>(p.AutoDepthStencilFormat), p.Flags, p.FullScreen_RefreshRateInHz,
        p.FullScreen_PresentationInterval);
}

inline std::vector<std::int64_t> Args(std::initializer_list<std::int64_t> args) {
    return args;
}

// The program tests' cases, in the unnamed namespace of each test file, follow the shared
// convention for parameterised cases.
using testsupport::CaseName;
namespace {
using testsupport::PrintTo;
} // namespace
