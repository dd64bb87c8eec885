#pragma once
// Carries an exception that a handler threw out through the parser library.
//
// The dispatcher catches the exception where it calls the handler and throws an
// XCS_SAXExceptionWrapper<T> holding a copy; the wrapper is a SAXParseException (without
// message, with the position of the failure), so the parser lets it pass. The code that
// called the parser catches XCS_SAXExceptionWrapperBase before any other parser exception
// and calls rethrow(), which throws a new copy of the original exception as type T.

#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>

namespace xmlu {

class XCS_SAXExceptionWrapperBase : public xercesc::SAXParseException {
public:
  // The position that the locator reports now (null ids and 0 without a locator).
  explicit XCS_SAXExceptionWrapperBase(const xercesc::Locator* locator);
  XCS_SAXExceptionWrapperBase(const XCS_SAXExceptionWrapperBase&) = default;
  ~XCS_SAXExceptionWrapperBase() override;

  [[noreturn]] virtual void rethrow() const = 0;
};

template <class T>
class XCS_SAXExceptionWrapper : public XCS_SAXExceptionWrapperBase {
public:
  XCS_SAXExceptionWrapper(const T& wrapped, const xercesc::Locator* locator)
      : XCS_SAXExceptionWrapperBase(locator), m_wrapped(wrapped)
  {
  }

  [[noreturn]] void rethrow() const override { throw T(m_wrapped); }
  const T& wrapped() const { return m_wrapped; }

private:
  T m_wrapped;
};

}  // namespace xmlu
