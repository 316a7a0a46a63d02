// Loading the OpenGL driver ahead of time, on a thread of its own, while SDL connects to the
// display on the program's thread.
#pragma once

namespace platform {

// Starts bringing EGL up off-screen on a thread of its own, which loads the driver and does
// its once-a-process set-up; returns at once. Whatever the thread meets, it only warms: the
// video start-up reports failures as before.
void StartDriverWarmUp();
// Waits for the thread to end; nothing when none was started. What it brought up stays up.
void FinishDriverWarmUp();

} // namespace platform
