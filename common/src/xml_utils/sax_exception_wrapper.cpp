/*
 * Builds the type-independent part of a wrapped exception, reading the position from the locator
 * at construction because the locator follows the parser and would later report another place or
 * be gone.
 */
#include "xml_utils/sax_exception_wrapper.h"

namespace xmlu {


XCS_SAXExceptionWrapperBase::XCS_SAXExceptionWrapperBase(const xercesc::Locator* locator)
    : xercesc::SAXParseException(nullptr,
                                 locator != nullptr ? locator->getPublicId() : nullptr,
                                 locator != nullptr ? locator->getSystemId() : nullptr,
                                 locator != nullptr ? locator->getLineNumber() : 0,
                                 locator != nullptr ? locator->getColumnNumber() : 0)
{
}

XCS_SAXExceptionWrapperBase::~XCS_SAXExceptionWrapperBase() = default;

}  // namespace xmlu
