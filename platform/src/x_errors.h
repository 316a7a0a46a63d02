// What the stand-in does when the X display refuses a request or the connection breaks, in
// place of Xlib's defaults, which print the protocol's raw text and end the process: requests
// that may be refused in the ordinary course of things (the focus, requests about another
// client's windows, anything on the message box's connection) are let go; the program's window
// gone, a broken connection and any other error end the program with exit code 1 after a
// message and a reason line in the program's own words, written once.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace platform {

// Puts the stand-in's handlers in place of Xlib's, for every connection of the process, once.
// A handler that another part of the process put in place before (a test harness's) keeps the
// say over the errors the stand-in would end the program for.
void HandleXErrors();

// Errors on this connection never end the program (the message box's: a window manager that
// restarts or refuses a request must not take the box with it); until ForgetConnection.
void TolerateErrorsOn(Display* display);
void ForgetConnection(Display* display);

// Writes that the program's window was destroyed by another client, and ends the program with
// exit code 1.
[[noreturn]] void EndForLostWindow();

// Opens the display DISPLAY names. What Xlib, and through it the server, would write to
// standard error on the way (a refused authorisation is written there) is kept back instead:
// it is the text of refused, and the program reports the failure in its own words. Null when
// the display cannot be opened.
Display* OpenDisplayQuietly(std::string* refused);

// True when a window manager runs on the screen: one holds the screen's WM_Sn selection, or
// names its check window on the root (_NET_SUPPORTING_WM_CHECK).
bool WindowManagerRuns(Display* display, int screen);

} // namespace platform
