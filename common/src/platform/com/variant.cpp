/*
 * Implements copying, clearing and converting of VARIANT values. A conversion runs in two steps:
 * readScalar reduces the source to a Scalar, a neutral form with one slot per kind of value, and
 * build writes that into the requested type through asReal, asInteger, asText or asBool. Adding a
 * source type therefore means choosing a kind for it, not writing one conversion per pair of
 * types. Results are completed in a local VARIANT before the destination is cleared, which is what
 * lets source and destination be the same variant.
 */
#include "platform/com/variant.h"

#include "platform/com/bstr.h"
#include "platform/com/interfaces.h"
#include "platform/com/safearray.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// A scalar value taken out of a variant before it is put into the destination type.
struct Scalar {
  // Tells which of the fields below is meaningful; the others keep their defaults.
  enum Kind { Empty, Null, Integer, Unsigned, Real, Boolean, Text, Interface, Error } kind = Empty;
  int64_t integer = 0;
  // Separate from integer because VT_UI8 values above 2^63 - 1 do not fit int64_t; the smaller
  // unsigned types do fit and use integer.
  uint64_t unsignedValue = 0;
  double real = 0.0;
  bool boolean = false;
  std::wstring text;
  // Borrowed from the source variant: readScalar adds no reference, so the caller must keep the
  // object alive while the Scalar is in use.
  IUnknown* unknown = nullptr;
  bool isDispatch = false;
  SCODE error = 0;
};

// Reads the value of `src` (following one level of VT_BYREF).
HRESULT readScalar(const VARIANT& src, Scalar& out) {
  const bool byref = (src.vt & VT_BYREF) != 0;
  const VARTYPE base = static_cast<VARTYPE>(src.vt & ~VT_BYREF);
  // Checked once here, so the cases below can dereference their by-reference pointer without
  // testing it for null.
  if (byref && src.byref == nullptr) return E_INVALIDARG;
  switch (base) {
    case VT_EMPTY: out.kind = Scalar::Empty; return S_OK;
    case VT_NULL: out.kind = Scalar::Null; return S_OK;
    // The signedness of plain char depends on the platform; the cast makes byte 0xFF read as -1
    // everywhere.
    case VT_I1: out.kind = Scalar::Integer; out.integer = static_cast<signed char>(byref ? *src.pcVal : src.cVal); return S_OK;
    case VT_UI1: out.kind = Scalar::Integer; out.integer = byref ? *src.pbVal : src.bVal; return S_OK;
    case VT_I2: out.kind = Scalar::Integer; out.integer = byref ? *src.piVal : src.iVal; return S_OK;
    case VT_UI2: out.kind = Scalar::Integer; out.integer = byref ? *src.puiVal : src.uiVal; return S_OK;
    case VT_I4: case VT_INT: out.kind = Scalar::Integer; out.integer = byref ? *src.plVal : src.lVal; return S_OK;
    case VT_UI4: case VT_UINT: out.kind = Scalar::Integer; out.integer = byref ? *src.pulVal : src.ulVal; return S_OK;
    case VT_I8: out.kind = Scalar::Integer; out.integer = byref ? *src.pllVal : src.llVal; return S_OK;
    case VT_UI8: out.kind = Scalar::Unsigned; out.unsignedValue = byref ? *src.pullVal : src.ullVal; return S_OK;
    case VT_R4: out.kind = Scalar::Real; out.real = byref ? *src.pfltVal : src.fltVal; return S_OK;
    case VT_R8: out.kind = Scalar::Real; out.real = byref ? *src.pdblVal : src.dblVal; return S_OK;
    case VT_DATE: out.kind = Scalar::Real; out.real = byref ? *src.pdate : src.date; return S_OK;
    // Currency is an integer count of ten-thousandths: a stored 12345 becomes 1.2345. Like dates,
    // it is a plain real from here on.
    case VT_CY: out.kind = Scalar::Real; out.real = static_cast<double>((byref ? *src.pcyVal : src.cyVal).int64) / 10000.0; return S_OK;
    case VT_BOOL: out.kind = Scalar::Boolean; out.boolean = (byref ? *src.pboolVal : src.boolVal) != 0; return S_OK;
    case VT_ERROR: out.kind = Scalar::Error; out.error = byref ? *src.pscode : src.scode; return S_OK;
    case VT_BSTR: out.kind = Scalar::Text; out.text = com::bstrText(byref ? *src.pbstrVal : src.bstrVal); return S_OK;
    case VT_UNKNOWN: case VT_DISPATCH:
      out.kind = Scalar::Interface;
      out.unknown = byref ? *src.ppunkVal : src.punkVal;
      out.isDispatch = base == VT_DISPATCH;
      return S_OK;
    case VT_VARIANT:
      // Exactly one level of reference: a variant that refers to another reference (itself,
      // for instance) is refused rather than followed.
      if (!byref || (src.pvarVal->vt & VT_BYREF)) return DISP_E_BADVARTYPE;
      // Recurses at most once, because the variant referred to has just been checked not to be by
      // reference itself.
      return readScalar(*src.pvarVal, out);
    default: return DISP_E_BADVARTYPE;
  }
}

// Text with a character above 0x7F comes back as the single byte 1, which no number contains, so
// parseNumber refuses it instead of reading a shortened text.
std::string narrowAscii(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    if (c > 0x7F) return std::string("\x01");
    out.push_back(static_cast<char>(c));
  }
  return out;
}

// Strips spaces and tabs at both ends only; text made of nothing else gives an empty string.
std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// Parses text as a number; false when it is not one.
bool parseNumber(const std::wstring& text, double& out) {
  std::string s = trimmed(narrowAscii(text));
  if (s.empty()) return false;
  // std::from_chars accepts a leading minus but no leading plus, so the plus is dropped first: "
  // +1.5 " is parsed as "1.5".
  if (s[0] == '+') s.erase(0, 1);
  const char* begin = s.data();
  const char* end = s.data() + s.size();
  const auto result = std::from_chars(begin, end, out, std::chars_format::general);
  // Requiring ptr to reach the end refuses trailing characters: "12abc" stops at the 'a' and
  // fails. The isfinite test refuses "inf" and "nan", which from_chars would accept. The output
  // may already have been written when this returns false.
  return result.ec == std::errc() && result.ptr == end && std::isfinite(out);
}

// Only `a` is folded to lower case, and only for A to Z, so `b` must be passed in lower case.
// Surrounding blanks are not ignored.
bool equalsIgnoringCase(const std::wstring& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    wchar_t c = a[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != static_cast<wchar_t>(b[i])) return false;
  }
  return true;
}

// The value as a real number for numeric targets.
HRESULT asReal(const Scalar& s, double& out) {
  // Null, Interface and Error have no numeric value and end in the default case as a type
  // mismatch.
  switch (s.kind) {
    case Scalar::Empty: out = 0; return S_OK;
    case Scalar::Integer: out = static_cast<double>(s.integer); return S_OK;
    case Scalar::Unsigned: out = static_cast<double>(s.unsignedValue); return S_OK;
    case Scalar::Real: out = s.real; return S_OK;
    case Scalar::Boolean: out = s.boolean ? -1.0 : 0.0; return S_OK;
    case Scalar::Text:
      // Numbers are tried before the two boolean words; a failed parse may have changed `out`, but
      // the word cases overwrite it.
      if (parseNumber(s.text, out)) return S_OK;
      if (equalsIgnoringCase(s.text, "true")) { out = -1; return S_OK; }
      if (equalsIgnoringCase(s.text, "false")) { out = 0; return S_OK; }
      return DISP_E_TYPEMISMATCH;
    default: return DISP_E_TYPEMISMATCH;
  }
}

// The value as an integer within [min, max], rounding reals half to even.
HRESULT asInteger(const Scalar& s, long double min, long double max, int64_t& out, uint64_t* unsignedOut) {
  // The caller passes unsignedOut only for a VT_UI8 target. Integer sources are compared and
  // copied without going through double, which would lose digits above 2^53.
  if (s.kind == Scalar::Integer && !unsignedOut) {
    if (s.integer < min || s.integer > max) return DISP_E_OVERFLOW;
    out = s.integer;
    return S_OK;
  }
  // The lower bound needs no test here: the value is not negative, and the minimum of every target
  // type is zero or less.
  if (s.kind == Scalar::Unsigned) {
    if (static_cast<long double>(s.unsignedValue) > max) return DISP_E_OVERFLOW;
    out = static_cast<int64_t>(s.unsignedValue);
    if (unsignedOut) *unsignedOut = s.unsignedValue;
    return S_OK;
  }
  // Reached only for a VT_UI8 target. A non-negative int64_t always fits uint64_t, so the sign is
  // the only thing to check: -1 gives DISP_E_OVERFLOW.
  if (s.kind == Scalar::Integer) {
    if (s.integer < 0) return DISP_E_OVERFLOW;
    *unsignedOut = static_cast<uint64_t>(s.integer);
    out = s.integer;
    return S_OK;
  }
  // The remaining kinds go through double. Rounding comes before the range test, so for VT_UI1
  // 255.4 becomes 255 and is accepted, while 255.5 becomes 256 and overflows. Ties go to the even
  // neighbour: 2.5 gives 2 and 3.5 gives 4.
  double real = 0;
  const HRESULT hr = asReal(s, real);
  if (FAILED(hr)) return hr;
  const double rounded = std::nearbyint(real);  // default rounding mode: half to even
  // NaN and the infinities fit no integer; casting them would be undefined.
  if (!std::isfinite(rounded) || rounded < min || rounded > max) return DISP_E_OVERFLOW;
  out = static_cast<int64_t>(rounded);
  if (unsignedOut) *unsignedOut = static_cast<uint64_t>(rounded);
  return S_OK;
}

// Widens char by char, which is correct only for ASCII, as std::to_chars produces.
std::wstring widenAscii(const char* begin, const char* end) { return std::wstring(begin, end); }

// Formats with std::to_chars, so the decimal separator is a point whatever the locale. The 64-byte
// buffer exceeds the longest output of the calls below, so their error codes are not examined.
HRESULT asText(const Scalar& s, uint16_t flags, std::wstring& out) {
  char buffer[64];
  switch (s.kind) {
    case Scalar::Empty: out.clear(); return S_OK;
    case Scalar::Text: out = s.text; return S_OK;
    case Scalar::Boolean:
      // Without VARIANT_ALPHABOOL a boolean is written as its numeric value, matching what asReal
      // gives for it.
      if (flags & VARIANT_ALPHABOOL)
        out = s.boolean ? L"True" : L"False";
      else
        out = s.boolean ? L"-1" : L"0";
      return S_OK;
    case Scalar::Integer: {
      auto r = std::to_chars(buffer, buffer + sizeof buffer, s.integer);
      out = widenAscii(buffer, r.ptr);
      return S_OK;
    }
    case Scalar::Unsigned: {
      auto r = std::to_chars(buffer, buffer + sizeof buffer, s.unsignedValue);
      out = widenAscii(buffer, r.ptr);
      return S_OK;
    }
    case Scalar::Real: {
      // Fifteen significant digits hide binary rounding noise in the usual case. The value is then
      // read back: 0.1 + 0.2 prints as "0.3", which reads back as a different double, so the
      // shortest exact form "0.30000000000000004" is used instead.
      auto r = std::to_chars(buffer, buffer + sizeof buffer, s.real, std::chars_format::general, 15);
      std::string text(buffer, r.ptr);
      // Shortest exact form when 15 digits are not enough to tell the value apart.
      double back = 0;
      std::from_chars(text.data(), text.data() + text.size(), back);
      if (back != s.real) {
        r = std::to_chars(buffer, buffer + sizeof buffer, s.real);
        text.assign(buffer, r.ptr);
      }
      out = widenAscii(text.data(), text.data() + text.size());
      return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
  }
}

// The words are tried first, then the value is taken as a number. There is no rounding, so 0.5 is
// true although it converts to the integer 0.
HRESULT asBool(const Scalar& s, bool& out) {
  if (s.kind == Scalar::Boolean) { out = s.boolean; return S_OK; }
  if (s.kind == Scalar::Text) {
    if (equalsIgnoringCase(s.text, "true")) { out = true; return S_OK; }
    if (equalsIgnoringCase(s.text, "false")) { out = false; return S_OK; }
  }
  double real = 0;
  const HRESULT hr = asReal(s, real);
  if (FAILED(hr)) return hr;
  out = real != 0.0;
  return S_OK;
}

// Takes the limits from the destination field's own type, so build needs no table of ranges. On
// failure `out` is left untouched.
template <class T>
HRESULT toInteger(const Scalar& s, T& out) {
  int64_t value = 0;
  const HRESULT hr = asInteger(s, static_cast<long double>(std::numeric_limits<T>::min()),
                               static_cast<long double>(std::numeric_limits<T>::max()), value, nullptr);
  if (SUCCEEDED(hr)) out = static_cast<T>(value);
  return hr;
}

// Dates run from 1 January 100 to 31 December 9999 (days since 30 December 1899).
constexpr double kFirstDate = -657434.0;
// An exclusive bound, so that times during the last day, such as 2958465.75, are still accepted.
constexpr double kDayAfterLastDate = 2958466.0;

// Builds `out` (assumed empty) of type vt from the scalar.
HRESULT build(const Scalar& s, uint16_t flags, VARTYPE vt, VARIANT& out) {
  // These three guards settle the kinds that convert to almost nothing, so the cases below need
  // not consider them for numeric or text targets.
  if (s.kind == Scalar::Null && vt != VT_NULL) return DISP_E_TYPEMISMATCH;
  if (s.kind == Scalar::Error && vt != VT_ERROR) return DISP_E_TYPEMISMATCH;
  if (s.kind == Scalar::Interface && vt != VT_UNKNOWN && vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
  HRESULT hr = S_OK;
  switch (vt) {
    // Any value that passed the guards may be turned into VT_EMPTY; it is simply dropped.
    case VT_EMPTY: break;
    case VT_NULL: if (s.kind != Scalar::Null && s.kind != Scalar::Empty) return DISP_E_TYPEMISMATCH; break;
    // Goes through int8_t because the limits of plain char, the type of cVal, vary with the
    // platform.
    case VT_I1: { int8_t v = 0; hr = toInteger(s, v); out.cVal = static_cast<char>(v); break; }
    case VT_UI1: hr = toInteger(s, out.bVal); break;
    case VT_I2: hr = toInteger(s, out.iVal); break;
    case VT_UI2: hr = toInteger(s, out.uiVal); break;
    case VT_I4: case VT_INT: hr = toInteger(s, out.lVal); break;
    case VT_UI4: case VT_UINT: hr = toInteger(s, out.ulVal); break;
    case VT_I8: hr = toInteger(s, out.llVal); break;
    case VT_UI8: {
      int64_t ignored = 0;
      uint64_t value = 0;
      hr = asInteger(s, 0.0L, static_cast<long double>(std::numeric_limits<uint64_t>::max()), ignored, &value);
      out.ullVal = value;
      break;
    }
    case VT_R4: {
      double real = 0;
      hr = asReal(s, real);
      // Without this test a double such as 1e300 would be cast to a float that cannot hold it.
      // Infinity is refused too, whereas NaN compares false and passes through.
      if (SUCCEEDED(hr) && std::fabs(real) > std::numeric_limits<float>::max()) hr = DISP_E_OVERFLOW;
      out.fltVal = static_cast<float>(real);
      break;
    }
    case VT_R8: hr = asReal(s, out.dblVal); break;
    case VT_DATE: {
      double real = 0;
      hr = asReal(s, real);
      // Written as a negated range test so that NaN, for which every comparison is false, counts
      // as out of range.
      if (SUCCEEDED(hr) && !(real >= kFirstDate && real < kDayAfterLastDate)) hr = DISP_E_OVERFLOW;
      if (SUCCEEDED(hr)) out.date = real;
      break;
    }
    case VT_CY: {
      double real = 0;
      hr = asReal(s, real);
      if (FAILED(hr)) break;
      // Currency holds the value times 10000 in 64 bits; 2^63 itself is out of range.
      const double scaled = std::nearbyint(real * 10000.0);
      // The upper bound is exclusive because 2^63 is exactly representable as a double but does
      // not fit int64_t. The negated form also catches NaN.
      if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0)) {
        hr = DISP_E_OVERFLOW;
        break;
      }
      out.cyVal.int64 = static_cast<int64_t>(scaled);
      break;
    }
    case VT_BOOL: {
      bool value = false;
      hr = asBool(s, value);
      out.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    }
    case VT_ERROR:
      if (s.kind != Scalar::Error) return DISP_E_TYPEMISMATCH;
      out.scode = s.error;
      break;
    case VT_BSTR: {
      std::wstring text;
      hr = asText(s, flags, text);
      if (FAILED(hr)) return hr;
      out.bstrVal = com::allocBstr(text);
      if (out.bstrVal == nullptr) return E_OUTOFMEMORY;
      break;
    }
    case VT_UNKNOWN: case VT_DISPATCH: {
      // An empty source becomes a null interface pointer, as does an interface source whose
      // pointer is null.
      if (s.kind == Scalar::Empty) { out.punkVal = nullptr; break; }
      if (s.kind != Scalar::Interface) return DISP_E_TYPEMISMATCH;
      if (s.unknown == nullptr) { out.punkVal = nullptr; break; }
      void* itf = nullptr;
      // The reference returned by QueryInterface passes to `out` and is released when that variant
      // is cleared.
      hr = s.unknown->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &itf);
      // An object without IDispatch is reported as an impossible conversion; a failure for
      // IUnknown keeps its own code.
      if (FAILED(hr)) return vt == VT_DISPATCH ? DISP_E_TYPEMISMATCH : hr;
      out.punkVal = static_cast<IUnknown*>(itf);
      break;
    }
    default: return DISP_E_BADVARTYPE;
  }
  if (FAILED(hr)) return hr;
  // The type is set last, so after any failure `out` is still VT_EMPTY and owns nothing to free.
  out.vt = vt;
  return S_OK;
}

}  // namespace

// Overwrites without freeing, so it suits fresh storage; a variant that may own something needs
// VariantClear.
void VariantInit(VARIANT* v) {
  if (v == nullptr) return;
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

// If the array cannot be destroyed, the error is returned and the variant still holds it.
HRESULT VariantClear(VARIANT* v) {
  if (v == nullptr) return E_INVALIDARG;
  // A by-reference variant owns nothing, so it is only reset and the value it points at stays
  // alive.
  if (!(v->vt & VT_BYREF)) {
    if (v->vt & VT_ARRAY) {
      if (v->parray != nullptr) {
        const HRESULT hr = SafeArrayDestroy(v->parray);
        if (FAILED(hr)) return hr;
      }
    } else if (v->vt == VT_BSTR) {
      SysFreeString(v->bstrVal);
    } else if (v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) {
      if (v->punkVal != nullptr) v->punkVal->Release();
    }
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  if (dest == src) return S_OK;
  VARIANT copy;
  VariantInit(&copy);
  // A bitwise copy is enough for plain values and by-reference variants. For the owning types it
  // shares the source's pointer, so the branches below duplicate the array or text, or add a
  // reference.
  copy = *src;
  if (!(src->vt & VT_BYREF)) {
    if (src->vt & VT_ARRAY) {
      copy.parray = nullptr;
      if (src->parray != nullptr) {
        const HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
        if (FAILED(hr)) return hr;
      }
    } else if (src->vt == VT_BSTR) {
      copy.bstrVal = nullptr;
      if (src->bstrVal != nullptr) {
        // Copies by byte length, not up to a terminator, so embedded nulls and odd byte counts
        // survive.
        copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal),
                                             SysStringByteLen(src->bstrVal));
        if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
      }
    } else if (src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) {
      if (src->punkVal != nullptr) src->punkVal->AddRef();
    }
  }
  // The old content goes only once the copy is complete, so an earlier failure leaves `dest`
  // intact. It also matters when both hold the same object: the reference added above keeps it
  // alive through this release.
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  if (!(src->vt & VT_BYREF)) return VariantCopy(dest, src);
  if (src->byref == nullptr) return E_INVALIDARG;
  const VARTYPE base = static_cast<VARTYPE>(src->vt & ~VT_BYREF);
  if (base == VT_VARIANT) {
    // One level only, as in VariantChangeType: a reference to a reference is refused.
    if (src->pvarVal->vt & VT_BYREF) return DISP_E_BADVARTYPE;
    return VariantCopy(dest, src->pvarVal);
  }
  // A by-value view of the referenced data, handed to VariantCopy to be duplicated. It must not be
  // cleared, because its pointers still belong to the owner of the original.
  VARIANT value;
  VariantInit(&value);
  value.vt = base;
  if (base & VT_ARRAY) {
    value.parray = *src->pparray;
  } else {
    // Copies only as many bytes as the type has; reading the whole union could run past the
    // referenced variable, for instance a 2-byte VT_BOOL.
    std::memcpy(&value.llVal, src->byref, com::variantScalarSize(base));
  }
  return VariantCopy(dest, &value);
}

namespace com {

// VariantCopyInd relies on these sizes for its memcpy, so a new type whose value is not 4 bytes
// needs its own case here.
size_t variantScalarSize(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR: case VT_UNKNOWN: case VT_DISPATCH: return sizeof(void*);
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_R8: case VT_I8: case VT_UI8: case VT_DATE: case VT_CY: return 8;
    default: return 4;
  }
}

}  // namespace com

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t flags, VARTYPE vt) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  // Array and by-reference targets are never converted to, only copied when the source already has
  // exactly that type.
  if (vt & (VT_BYREF | VT_ARRAY)) {
    if (src->vt == vt) return dest == src ? S_OK : VariantCopy(dest, src);
    return DISP_E_TYPEMISMATCH;
  }
  if ((src->vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
  Scalar scalar;
  HRESULT hr = readScalar(*src, scalar);
  if (FAILED(hr)) return hr;
  // Holds the object during build, since QueryInterface runs foreign code that could drop the
  // source's own reference. The matching Release comes before the result is checked, so failures
  // do not leak it.
  if (scalar.kind == Scalar::Interface && scalar.unknown) scalar.unknown->AddRef();
  VARIANT result;
  VariantInit(&result);
  hr = build(scalar, flags, vt, result);
  if (scalar.kind == Scalar::Interface && scalar.unknown) scalar.unknown->Release();
  if (FAILED(hr)) return hr;
  // `src` may be `dest`, so it must not be read from here on.
  VariantClear(dest);
  *dest = result;
  return S_OK;
}

// The locale is ignored because the conversions are locale-independent.
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID, uint16_t flags, VARTYPE vt) {
  return VariantChangeType(dest, src, flags, vt);
}
