#include "strvec_stream.h"

#include "strvec_lines.h"

#include "platform/com/byte_array.h"
#include "streamkit_module.h"
#include "platform/com/bstr.h"
#include "platform/com/com_error.h"
#include "pal/code_cvt.h"
#include "pal/exceptions.h"
#include "pal/huge_pages.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace streamkit {

namespace {

constexpr const char* kUnit = "strvec_stream";
constexpr LONG kRead = streamkitStreamOpFlagRead;
constexpr LONG kWrite = streamkitStreamOpFlagWrite;

// Calls visit(first byte, length) for each line of `content`, in order (see the line model).
template <class Visit>
void forEachLine(const std::string& content, Visit&& visit) {
  size_t offset = 0;
  while (offset < content.size()) {
    size_t end = content.find('\n', offset);
    if (end == std::string::npos) end = content.size();
    visit(content.data() + offset, end - offset);
    offset = end + 1;
  }
}

// One line as a new BSTR (null when out of memory), converted through `buffer` so that a line
// costs one allocation; text that is not UTF-8 fails as PAL::fromUtf8 fails.
BSTR lineText(const char* bytes, size_t length, std::wstring& buffer) {
  buffer.resize(length);  // a UTF-8 byte gives at most one UTF-16 unit
  const char* from = bytes;
  wchar_t* to = buffer.data();
  if (PAL::utf8ToUtf16(from, bytes + length, to, buffer.data() + length) != PAL::CodeCvtResult::ok)
    PAL::fromUtf8(std::string(bytes, length));  // raises the conversion error
  return SysAllocStringLen(buffer.data(), static_cast<UINT>(to - buffer.data()));
}

bool isHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// Adds one line of text and its LF; a text with a line break or that is not valid UTF-16
// (a high surrogate at its end, without its low half, among them) is refused.
void appendLine(std::string& out, BSTR text) {
  const std::wstring line = com::bstrText(text);
  if (!line.empty() && isHighSurrogate(line.back())) _com_issue_error(E_INVALIDARG);
  std::string bytes;
  try {
    bytes = PAL::toUtf8(line);
  } catch (const PAL::StrCodeCvtError&) {
    _com_issue_error(E_INVALIDARG);
  }
  if (bytes.find_first_of("\r\n") != std::string::npos) _com_issue_error(E_INVALIDARG);
  out += bytes;
  out += '\n';
}

void releaseStorage(std::string& text) { std::string().swap(text); }

// Appends written bytes. Storage past a few megabytes grows by doubling into a block backed by
// huge pages: an export of hundreds of megabytes would otherwise fault in its pages one by one
// again at every step of the growth.
void appendWritten(std::string& text, const char* bytes, size_t count) {
  constexpr size_t kLargeText = size_t(4) << 20;
  const size_t needed = text.size() + count;
  if (needed > text.capacity() && needed >= kLargeText) {
    std::string grown;
    grown.reserve(std::max(needed, 2 * text.capacity()));
    PAL::adviseHugePages(grown.data(), grown.capacity());
    grown.append(text);
    text.swap(grown);
  }
  text.append(bytes, count);
}

// The lines of an array of strings or of variants holding strings; see put_Vector.
// The array's own element type and size must be those the tag of the value claims: a
// mismatch would read elements as what they are not.
void checkElementType(SAFEARRAY* array, bool ofVariants) {
  VARTYPE real = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(array, &real))) _com_issue_error(E_INVALIDARG);
  if (real != (ofVariants ? VT_VARIANT : VT_BSTR)) _com_issue_error(DISP_E_TYPEMISMATCH);
  if (SafeArrayGetElemsize(array) != (ofVariants ? sizeof(VARIANT) : sizeof(BSTR))) _com_issue_error(E_INVALIDARG);
}

std::string linesFromArray(SAFEARRAY* array, bool ofVariants) {
  if (array == nullptr || SafeArrayGetDim(array) < 1) _com_issue_error(E_INVALIDARG);
  checkElementType(array, ofVariants);
  LONG lower = 0;
  LONG upper = -1;
  SafeArrayGetLBound(array, 1, &lower);
  SafeArrayGetUBound(array, 1, &upper);
  std::vector<LONG> index(SafeArrayGetDim(array));
  for (UINT d = 2; d <= index.size(); ++d) SafeArrayGetLBound(array, d, &index[d - 1]);
  std::string content;
  for (int64_t i = lower; i <= upper; ++i) {
    index[0] = static_cast<LONG>(i);
    void* element = nullptr;
    const HRESULT hr = SafeArrayPtrOfIndex(array, index.data(), &element);
    if (FAILED(hr)) _com_issue_error(hr);
    if (!ofVariants) {
      BSTR text = *static_cast<BSTR*>(element);
      if (text != nullptr) appendLine(content, text);
      continue;
    }
    const VARIANT& item = *static_cast<VARIANT*>(element);
    if (item.vt == VT_EMPTY) continue;
    if (item.vt != VT_BSTR) _com_issue_error(E_INVALIDARG);
    if (item.bstrVal != nullptr) appendLine(content, item.bstrVal);
  }
  return content;
}

}  // namespace

StringVectorIOStream::StringVectorIOStream() : StreamObject(CLSID_StringVectorIOStream, IID_IStringVectorIOStream) {}

void* StringVectorIOStream::findInterface(REFIID iid) {
  if (iid == IID_IStringVectorIOStream || iid == IID_IDispatch) return static_cast<IStringVectorIOStream*>(this);
  return findStreamInterface(iid);
}

void StringVectorIOStream::refuseDuringOperation(LONG flags) const {
  if (m_opFlags & flags) raise(kOperationActive, kOperationActiveMsg, __LINE__, kUnit);
}

void StringVectorIOStream::requireOperation(LONG flag) const {
  if (!(m_opFlags & flag)) _com_issue_error(E_ACCESSDENIED);
}

HRESULT StringVectorIOStream::get_Vector(VARIANT* pVal) {
  return errors().run(IID_IStringVectorIOStream, [&] {
    if (pVal == nullptr) _com_issue_error(E_POINTER);
    VariantInit(pVal);
    refuseDuringOperation(kWrite);
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, vectorLength(m_content));
    if (array == nullptr) _com_issue_error(E_OUTOFMEMORY);
    try {
      auto* items = static_cast<VARIANT*>(array->pvData);
      std::wstring buffer;
      forEachLine(m_content, [&](const char* bytes, size_t length) {
        VARIANT& item = *items++;
        item.bstrVal = lineText(bytes, length, buffer);
        item.vt = VT_BSTR;
        if (item.bstrVal != nullptr) return;
        item.vt = VT_ERROR;
        item.scode = E_OUTOFMEMORY;
      });
    } catch (...) {  // the array is freed, then the failure goes on to the handler chain
      SafeArrayDestroy(array);
      throw;
    }
    pVal->vt = VT_ARRAY | VT_VARIANT;
    pVal->parray = array;
    return S_OK;
  });
}

HRESULT StringVectorIOStream::put_Vector(VARIANT newVal) {
  return errors().run(IID_IStringVectorIOStream, [&] {
    refuseDuringOperation(kRead | kWrite);
    const bool byRef = (newVal.vt & VT_BYREF) != 0;
    const VARTYPE type = static_cast<VARTYPE>(newVal.vt & ~VT_BYREF);
    if (type != (VT_ARRAY | VT_VARIANT) && type != (VT_ARRAY | VT_BSTR)) _com_issue_error(E_INVALIDARG);
    SAFEARRAY* array = nullptr;
    if (byRef)
      array = newVal.pparray != nullptr ? *newVal.pparray : nullptr;
    else
      array = newVal.parray;
    m_content = linesFromArray(array, type == (VT_ARRAY | VT_VARIANT));
    return S_OK;
  });
}

HRESULT StringVectorIOStream::Clear() {
  return errors().run(IID_IStringVectorIOStream, [&] {
    refuseDuringOperation(kRead | kWrite);
    releaseStorage(m_content);
    return S_OK;
  });
}

HRESULT StringVectorIOStream::get_AutoClearOnWrite(VARIANT_BOOL* pVal) {
  return errors().run(IID_IStringVectorIOStream, [&] {
    if (pVal == nullptr) _com_issue_error(E_POINTER);
    *pVal = m_autoClearOnWrite ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT StringVectorIOStream::put_AutoClearOnWrite(VARIANT_BOOL newVal) {
  m_autoClearOnWrite = newVal != VARIANT_FALSE;
  return S_OK;
}

HRESULT StringVectorIOStream::BeginStreamOp(LONG lFlags) {
  return errors().run(IID_IByteStreamSignal, [&] {
    if (m_opFlags != 0) raise(kOperationActive, kOperationActiveMsg, __LINE__, kUnit);
    if (lFlags != kRead && lFlags != kWrite) _com_issue_error(E_INVALIDARG);
    if (lFlags == kRead) {
      m_readPos = 0;
    } else {
      releaseStorage(m_pending);
      if (m_autoClearOnWrite) releaseStorage(m_content);
    }
    m_opFlags = lFlags;
    return S_OK;
  });
}

HRESULT StringVectorIOStream::EndStreamOp(VARIANT_BOOL bCommit) {
  return errors().run(IID_IByteStreamSignal, [&] {
    if (m_opFlags == 0) _com_issue_error(E_FAIL);
    const LONG ended = m_opFlags;
    m_opFlags = 0;
    if (ended == kWrite && bCommit != VARIANT_FALSE) {
      if (m_content.empty())
        m_content.swap(m_pending);
      else
        m_content += m_pending;
    }
    releaseStorage(m_pending);
    return S_OK;
  });
}

HRESULT StringVectorIOStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
  return errors().run(IID_ISequentialStream, [&] {
    if (pcbRead != nullptr) *pcbRead = 0;
    if (pv == nullptr) _com_issue_error(E_POINTER);
    requireOperation(kRead);
    if (m_readPos >= m_content.size()) return S_OK;
    const size_t count = std::min<size_t>(cb, m_content.size() - m_readPos);
    std::memcpy(pv, m_content.data() + m_readPos, count);
    m_readPos += count;
    if (pcbRead != nullptr) *pcbRead = static_cast<ULONG>(count);
    return S_OK;
  });
}

HRESULT StringVectorIOStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
  return errors().run(IID_ISequentialStream, [&] {
    if (pcbWritten != nullptr) *pcbWritten = 0;
    if (pv == nullptr) _com_issue_error(E_POINTER);
    requireOperation(kWrite);
    appendWritten(m_pending, static_cast<const char*>(pv), cb);
    if (pcbWritten != nullptr) *pcbWritten = cb;
    return S_OK;
  });
}

HRESULT StringVectorIOStream::ReadBytes(SAFEARRAY** ppsaBytes, LONG* plReadCount) {
  return errors().run(IID_IByteStreamIO, [&] {
    if (ppsaBytes == nullptr || *ppsaBytes == nullptr || plReadCount == nullptr) _com_issue_error(E_POINTER);
    requireOperation(kRead);
    if (m_readPos >= m_content.size()) {
      *plReadCount = 0;
      return S_OK;
    }
    const com::ByteArray array(*ppsaBytes);
    const size_t count = std::min<size_t>(array.readCapacity(), m_content.size() - m_readPos);
    std::memcpy(array.data(), m_content.data() + m_readPos, count);
    m_readPos += count;
    *plReadCount = static_cast<LONG>(count);
    return S_OK;
  });
}

HRESULT StringVectorIOStream::WriteBytes(SAFEARRAY** ppsaBytes) {
  return errors().run(IID_IByteStreamIO, [&] {
    if (ppsaBytes == nullptr || *ppsaBytes == nullptr) _com_issue_error(E_POINTER);
    requireOperation(kWrite);
    const com::ByteArray array(*ppsaBytes);
    appendWritten(m_pending, reinterpret_cast<const char*>(array.data()), array.size());
    return S_OK;
  });
}

}  // namespace streamkit
