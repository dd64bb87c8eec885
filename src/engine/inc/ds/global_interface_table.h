#pragma once
// The process's table of interface pointers that any apartment may fetch: a component
// plug-in registers its component's interface once and fetches it per call, so calls from
// the peak detector's thread reach the component too.
//
// Contract for implementations (the COM layer provides the real one): registerInterface
// keeps the interface alive and gives a non-zero cookie; getInterface hands out a new
// reference usable on the calling thread; revokeInterface releases the registration.
// Each returns an HRESULT (0 or positive for success) and throws nothing.

#include <cstdint>

#include "platform/win/guid.h"

namespace raxoeng {

class GlobalInterfaceTable {
public:
    virtual ~GlobalInterfaceTable() = default;
    virtual int32_t registerInterface(void* unknown, const GUID& iid, uint32_t& cookie) = 0;
    virtual int32_t getInterface(uint32_t cookie, const GUID& iid, void** out) = 0;
    virtual int32_t revokeInterface(uint32_t cookie) = 0;
};

}  // namespace raxoeng
