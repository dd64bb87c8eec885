#pragma once
// The one owner per process of the parser library's initialisation.
//
// instance() creates the object on first use (thread-safe). initialize() initialises the
// library once and takes ownership of the given panic handler and memory manager in every
// case: after the first success, or when the library's initialisation throws, they are
// deleted (the exception passes and a later call may try again). terminate() ends the
// library when it is initialised; the destructor does so too, ignoring failures.
// The process-wide instance is released at static destruction.

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/util/PanicHandler.hpp>

#include "pal/mutex.h"
#include "pal/smart_ptr.h"

namespace xmlu {

class XmlPlatform {
public:
  static PAL::SmartPtr<XmlPlatform> instance();

  ~XmlPlatform();
  XmlPlatform(const XmlPlatform&) = delete;
  XmlPlatform& operator=(const XmlPlatform&) = delete;

  void initialize(const char* locale, const char* nlsHome, xercesc::PanicHandler* panicHandler,
                  xercesc::MemoryManager* memoryManager);
  // Locale "en_US", no message-file folder.
  void initialize(xercesc::PanicHandler* panicHandler, xercesc::MemoryManager* memoryManager);
  void terminate();
  bool isInitialized();

private:
  XmlPlatform() = default;

  PAL::Mutex m_mutex;
  bool m_initialized = false;
  xercesc::PanicHandler* m_panicHandler = nullptr;
  xercesc::MemoryManager* m_memoryManager = nullptr;
};

}  // namespace xmlu
