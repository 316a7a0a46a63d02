// Every text of the application's own window, in one place; the device's error texts live in
// device_text.h.
#pragma once

inline constexpr const char ClassNameText[] = "QUORVELCLASS";
inline constexpr const char WindowTitleText[] = "Quorvel";
