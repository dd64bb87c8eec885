#pragma once
// Owner of one object created by an SDK module (an interface object on a data cluster, a
// spectrum, a parameter set): destroys it with its module's destroy function when the
// owner goes. An SDK that creates no object gives MassLynxError 37 ("Invalid Interface").

#include "masslynx_error.h"

namespace raxoeng {

template <typename T>
class SdkObject {
public:
    using Destroy = void (*)(T*);

    SdkObject(T* object, Destroy destroy) : m_object(object), m_destroy(destroy) {
        if (m_object == nullptr) throw MassLynxError(kInvalidInterface);
    }
    SdkObject(const SdkObject&) = delete;
    SdkObject& operator=(const SdkObject&) = delete;
    ~SdkObject() { m_destroy(m_object); }

    T* get() const { return m_object; }

private:
    static constexpr int32_t kInvalidInterface = 37;

    T* m_object;
    Destroy m_destroy;
};

}  // namespace raxoeng
