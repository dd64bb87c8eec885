/*
 * Starts and ends Xerces for the process through one shared object. Callers fetch it with instance
 * and then call initialize; terminate undoes that and allows a new start. m_mutex guards the flag
 * and the two adopted pointers, while a separate mutex guards the creation of the object.
 */
#include "xml_utils/xml_platform.h"

#include <xercesc/util/PlatformUtils.hpp>

namespace xmlu {

namespace {

PAL::Mutex& creationMutex()
{
  static PAL::Mutex mutex;  // initialised once, thread-safe (C++11 static initialisation)
  return mutex;
}

PAL::SmartPtr<XmlPlatform>& processInstance()
{
  static PAL::SmartPtr<XmlPlatform> instance;
  return instance;
}

}  // namespace

PAL::SmartPtr<XmlPlatform> XmlPlatform::instance()
{
  // Fetched before processInstance, so the mutex is constructed first and, as statics are
  // destroyed in reverse order, outlives the held pointer.
  PAL::Mutex& mutex = creationMutex();
  PAL::Mutex::ScopedLock lock(mutex);
  PAL::SmartPtr<XmlPlatform>& held = processInstance();
  if (!held) held = PAL::SmartPtr<XmlPlatform>(new XmlPlatform());
  return held;
}

XmlPlatform::~XmlPlatform()
{
  try {
    terminate();
  } catch (...) {  // NOLINT: the library's termination failing at unload is ignored
  }
}

void XmlPlatform::initialize(const char* locale, const char* nlsHome,
                             xercesc::PanicHandler* panicHandler,
                             xercesc::MemoryManager* memoryManager)
{
  PAL::Mutex::ScopedLock lock(m_mutex);
  if (m_initialized) {
    // Ownership passed with the call, so unused arguments are deleted too. They must come from new
    // and must not be the objects already held, which Xerces is still using.
    delete panicHandler;
    delete memoryManager;
    return;
  }
  try {
    xercesc::XMLPlatformUtils::Initialize(locale, nlsHome, panicHandler, memoryManager);
  } catch (...) {
    delete panicHandler;
    delete memoryManager;
    throw;
  }
  // Stored only after success, so a failed attempt leaves terminate nothing to delete.
  m_panicHandler = panicHandler;
  m_memoryManager = memoryManager;
  m_initialized = true;
}

void XmlPlatform::initialize(xercesc::PanicHandler* panicHandler,
                             xercesc::MemoryManager* memoryManager)
{
  initialize("en_US", nullptr, panicHandler, memoryManager);
}

void XmlPlatform::terminate()
{
  PAL::Mutex::ScopedLock lock(m_mutex);
  if (!m_initialized) return;
  // Has to precede the deletes, because Xerces still releases memory through the memory manager
  // while it terminates.
  xercesc::XMLPlatformUtils::Terminate();
  delete m_panicHandler;
  delete m_memoryManager;
  m_panicHandler = nullptr;
  m_memoryManager = nullptr;
  m_initialized = false;
}

bool XmlPlatform::isInitialized()
{
  PAL::Mutex::ScopedLock lock(m_mutex);
  return m_initialized;
}

}  // namespace xmlu
