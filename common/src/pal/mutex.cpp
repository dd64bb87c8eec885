/*
 * Wraps a recursive pthread mutex and reports a failed creation as an exception.
 */
#include "pal/mutex.h"

#include "pal/windows_error.h"
#include "platform/win/system_messages.h"

namespace PAL {

Mutex::Mutex()
{
  pthread_mutexattr_t attr;
  int rc = pthread_mutexattr_init(&attr);
  if (rc == 0) {
    rc = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    if (rc == 0) rc = pthread_mutex_init(&m_mutex, &attr);
    // pthread_mutex_init is done with the attributes, so they are released on success and failure
    // alike; rc still holds the first error.
    pthread_mutexattr_destroy(&attr);
  }
  if (rc != 0) throw WindowsError(win::errorFromErrno(rc), 29, "mutex");
}

Mutex::~Mutex()
{
  pthread_mutex_destroy(&m_mutex);
}

void Mutex::lock()
{
  pthread_mutex_lock(&m_mutex);
}

void Mutex::unlock()
{
  pthread_mutex_unlock(&m_mutex);
}

}  // namespace PAL
