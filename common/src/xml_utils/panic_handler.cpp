/*
 * Throws on every panic, so control leaves the parser by unwinding.
 */
#include "xml_utils/panic_handler.h"

#include "xml_utils/panic_exception.h"

namespace xmlu {

void XCS_PanicHandler::panic(const xercesc::PanicHandler::PanicReasons reason)
{
  throw XCS_PanicException(reason);
}

}  // namespace xmlu
