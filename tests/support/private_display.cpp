#include <gtest/gtest.h>

#include "private_display.h"

#include <cstdlib>

namespace testsupport {

void PrivateDisplay::SetUp() {
    server_ = std::make_unique<xharness::VirtualDisplay>(width_, height_);
    setenv("DISPLAY", server_->Name().c_str(), 1);
}

void PrivateDisplay::TearDown() {
    server_.reset();
}

PrivateDisplay& UsePrivateDisplay(int width, int height) {
    // GoogleTest owns and deletes every environment it is given.
    auto* display = new PrivateDisplay(width, height);
    ::testing::AddGlobalTestEnvironment(display);
    return *display;
}

} // namespace testsupport
