#pragma once
// A one-dimensional automation array handed out by a maker's component: the holder owns it
// (destroys it when it goes) and reads it whole, after checking that it really is a
// one-dimensional array of the expected element type, so that no count the component
// states can make the caller read past its end. An array of another shape or type is a
// failed component call with E_INVALIDARG.

#include <cstdint>
#include <cstring>
#include <vector>

#include "ds/com_failure.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace raxoeng {

class SafeArrayHolder {
public:
    SafeArrayHolder() = default;
    // Takes over the array of a variant (the variant is left empty); a variant that holds
    // no array leaves the holder empty.
    explicit SafeArrayHolder(VARIANT& value) {
        if ((value.vt & VT_ARRAY) != 0 && (value.vt & VT_BYREF) == 0) {
            m_array = value.parray;
            value.vt = VT_EMPTY;
            value.parray = nullptr;
        }
    }
    SafeArrayHolder(const SafeArrayHolder&) = delete;
    SafeArrayHolder& operator=(const SafeArrayHolder&) = delete;
    ~SafeArrayHolder() {
        if (m_array != nullptr) SafeArrayDestroy(m_array);
    }

    // The address for an out parameter; destroys what was held before.
    SAFEARRAY** put() {
        if (m_array != nullptr) SafeArrayDestroy(m_array);
        m_array = nullptr;
        return &m_array;
    }
    SAFEARRAY* get() const { return m_array; }

    // Lower bound of the array (E_INVALIDARG when there is no one-dimensional array).
    int32_t lowerBound() const {
        checkShape();
        LONG lower = 0;
        if (SafeArrayGetLBound(m_array, 1, &lower) < 0) fail();
        return lower;
    }

    // All elements, from the lower to the upper bound, of an array whose element type is
    // `type` and whose element size is sizeof(T); anything else is E_INVALIDARG.
    template <class T>
    std::vector<T> read(VARTYPE type) const {
        checkShape();
        VARTYPE actual = VT_EMPTY;
        if (SafeArrayGetVartype(m_array, &actual) < 0 || actual != type) fail();
        if (SafeArrayGetElemsize(m_array) != sizeof(T)) fail();
        LONG lower = 0;
        LONG upper = -1;
        if (SafeArrayGetLBound(m_array, 1, &lower) < 0 || SafeArrayGetUBound(m_array, 1, &upper) < 0) fail();
        const int64_t count = static_cast<int64_t>(upper) - lower + 1;
        if (count <= 0) return std::vector<T>();
        void* data = nullptr;
        if (SafeArrayAccessData(m_array, &data) < 0 || data == nullptr) fail();
        std::vector<T> values(static_cast<std::size_t>(count));
        std::memcpy(values.data(), data, values.size() * sizeof(T));
        SafeArrayUnaccessData(m_array);
        return values;
    }

private:
    void checkShape() const {
        if (m_array == nullptr || SafeArrayGetDim(m_array) != 1) fail();
    }
    [[noreturn]] static void fail() {
        ComFailure failure;
        failure.hresult = static_cast<int32_t>(0x80070057u);  // E_INVALIDARG
        throw failure;
    }

    SAFEARRAY* m_array = nullptr;
};

}  // namespace raxoeng
