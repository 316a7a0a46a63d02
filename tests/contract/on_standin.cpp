// The Linux stand-in draws on X: the suite gets a private virtual display of its own.
#include "contract.h"

#include <cstdlib>
#include <memory>

#include "xharness.h"

namespace contract {
namespace {

class PrivateDisplay : public ::testing::Environment {
public:
    void SetUp() override {
        display_ = std::make_unique<xharness::VirtualDisplay>(640, 480);
        setenv("DISPLAY", display_->Name().c_str(), 1);
    }
    void TearDown() override { display_.reset(); }

private:
    std::unique_ptr<xharness::VirtualDisplay> display_;
};

} // namespace

void PrepareImplementation() {
    ::testing::AddGlobalTestEnvironment(new PrivateDisplay);
}

void UserIsIdle() {}

} // namespace contract
