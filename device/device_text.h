// Every text the device shows a user: the caption and the four start-up failures.
#pragma once

inline constexpr const char ErrorCaptionText[] = "Error";
inline constexpr const char NoInterfaceText[] = "Unable to create a Direct3D interface";
inline constexpr const char NoDisplayModeText[] = "Unable to get the current display mode";
inline constexpr const char NoDeviceText[] = "Unable to create a Direct3D device";
inline constexpr const char NullDeviceText[] = "Device pointer is NULL";
