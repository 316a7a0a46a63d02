// The application shell: process entry, main window and message loop.
#pragma once

#include <windows.h>

// The main window's position and size, as given to CreateWindowExA.
inline constexpr int MainWindowX = 80;
inline constexpr int MainWindowY = 80;
inline constexpr int MainWindowWidth = 640;
inline constexpr int MainWindowHeight = 480;

extern HWND MainWindow;

// Entry from the C runtime's own start-up (main or WinMain). Never returns.
[[noreturn]] void AppEntry();
// Registers the class, creates the window, sets up the scene and runs the message loop.
// Only instance is used. Never returns: the process exits with the quit code.
[[noreturn]] void AppMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                          int showCommand);
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Puts the window handle back to its state before AppMain, without destroying anything: for
// starting over within one process (with ResetSceneState).
void ResetAppState();
