/*
 * Joins the path and the system's text for an errno value into one message.
 */
#include "ntds-core/datastorageservice/structs/file_error.h"

#include <cstring>

namespace ZDAL::ZFL::GENERIC {

CFileError::CFileError(const std::string& path, int errorNumber)
    : std::runtime_error(path + ": " + std::strerror(errorNumber)), m_errorNumber(errorNumber)
{
}

}  // namespace ZDAL::ZFL::GENERIC
