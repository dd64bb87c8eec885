/*
 * Copies the text of a file failure, so the wrapped error need not outlive this one; a null
 * pointer gives a fixed placeholder.
 */
#include "ntds-core/datastorageservice/structs/mfc_exception.h"

namespace ZDAL::ZFL::GENERIC {

CMFCException::CMFCException(const CFileError* error, const std::string& source, int32_t line)
    : CZflException("MFCException", -1, source, line)
{
  if (error == nullptr) {
    m_message = "<MFCException: NULL>";
    return;
  }
  m_message = error->what();
  if (m_message.empty()) m_message = "<unable to retrieve message text from MFC-Exception>";
}

}  // namespace ZDAL::ZFL::GENERIC
