#pragma once
// The panic handler given to the parser library: every panic becomes XCS_PanicException.

#include <xercesc/util/PanicHandler.hpp>

namespace xmlu {

class XCS_PanicHandler : public xercesc::PanicHandler {
public:
  [[noreturn]] void panic(const xercesc::PanicHandler::PanicReasons reason) override;
};

}  // namespace xmlu
