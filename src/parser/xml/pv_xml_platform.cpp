/*
 * Starts the XML library under a lock and keeps the outcome in a static shared by all callers.
 * Exceptions thrown during the start are turned into a text here, so initialize reports them by
 * its result.
 */
#include "xml/pv_xml_platform.h"

#include <mutex>

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PanicHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include "xml/pv_xml_text.h"

namespace halvorn {
namespace {

// Throwing takes the place of the library's default handler, which ends the process.
class ThrowingPanicHandler : public xercesc::PanicHandler {
 public:
  void panic(const PanicReasons reason) override {
    throw pv_xml_panic{xercesc::PanicHandler::getPanicReasonString(reason)};
  }
};

struct StartUp {
  bool done = false;
  std::string failure;
};

StartUp startUp() {
  // Lives for the whole process: the library keeps a pointer to it.
  static ThrowingPanicHandler panicHandler;
  StartUp result;
  try {
    xercesc::XMLPlatformUtils::Initialize("en_US", nullptr, &panicHandler);
    result.done = true;
  } catch (const xercesc::OutOfMemoryException&) {
    result.failure = "out of memory";
  } catch (const xercesc::XMLException& e) {
    result.failure = pv_xml_text::toUtf8(e.getMessage());
  } catch (const pv_xml_panic& panic) {
    result.failure = panic.reason;
  } catch (...) {
    result.failure = "unknown error";
  }
  return result;
}

}  // namespace

bool pv_xml_platform::initialize(std::string* failure) {
  static std::mutex mutex;
  static StartUp state;
  std::lock_guard<std::mutex> lock(mutex);
  // Success is final, failure is not: a later call tries again and replaces the stored reason.
  if (!state.done) state = startUp();
  if (!state.done && failure != nullptr) *failure = state.failure;
  return state.done;
}

}  // namespace halvorn
