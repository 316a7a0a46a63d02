// COM's IUnknown for the stand-in's Direct3D objects.
#pragma once

#include <windows.h>
#include <d3d8.h>

namespace platform {

// One reference at creation, destroyed when the last is released. No interface identifiers are
// provided, since the program never asks for one.
template <typename Interface>
class ComObject : public Interface {
public:
    HRESULT QueryInterface(REFIID, void** ppvObject) override {
        if (ppvObject != nullptr) {
            *ppvObject = nullptr;
        }
        return ppvObject == nullptr ? E_POINTER : E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

private:
    ULONG references_ = 1;
};

} // namespace platform
