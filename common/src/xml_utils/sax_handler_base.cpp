/*
 * Ties a handler to at most one dispatcher at a time: a non-null m_dispatcher marks it as being on
 * a stack, so registering and unregistering must alternate.
 */
#include "xml_utils/sax_handler_base.h"

#include "pal/assert_failure.h"
#include "xml_utils/sax_handler.h"

namespace xmlu {

// Defined here, where sax_handler.h makes SaxHandler a complete type, because destroying m_parent
// may need it.
SaxHandlerBase::~SaxHandlerBase() = default;

void SaxHandlerBase::fatalError(const xercesc::SAXParseException& exception)
{
  throw xercesc::SAXParseException(exception);
}

void SaxHandlerBase::registerDispatcher(SaxDispatcher* dispatcher,
                                        const PAL::SmartPtr<SaxHandler>& parent)
{
  if (m_dispatcher != nullptr) {
    throw PAL::AssertFailure(L"Dispatcher already registered", __LINE__, "sax");
  }
  m_dispatcher = dispatcher;
  m_parent = parent;
}

void SaxHandlerBase::unregisterDispatcher()
{
  if (m_dispatcher == nullptr) {
    throw PAL::AssertFailure(L"No dispatcher registered", __LINE__, "sax");
  }
  m_dispatcher = nullptr;
  m_parent.reset();
}

}  // namespace xmlu
