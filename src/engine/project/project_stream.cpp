/*
 * Gives one storage member a read or write interface, the direction being fixed by the constructor
 * used. The pointer for the other direction stays null, so a call the wrong way round, or after
 * closing, fails with a single error. Zip errors are turned into application errors.
 */
#include "eng/project_stream.h"

#include "pal/app_error.h"
#include "pal/message.h"
#include "zip_storage/zip_error.h"

namespace raxoeng {

namespace {

const char* const kSource = "project_stream";

[[noreturn]] void notOpenedFor(int line)
{
  throw PAL::AppError(int32_t(0x80040434), PAL::Message(0xC8010034), line, kSource);
}

// Declared as not returning, which is why read needs no return value after its catch block.
[[noreturn]] void storageFailed(const zipstor::ZipError& error, int line)
{
  throw PAL::AppError(int32_t(0x8004043D), PAL::Message(0xC801003D).arg(error.text()), line, kSource);
}

}  // namespace

ProjectStream::ProjectStream(const PAL::SmartPtr<zipstor::StorageInStream>& input) : m_input(input) {}

ProjectStream::ProjectStream(const PAL::SmartPtr<zipstor::StorageOutStream>& output) : m_output(output) {}

ProjectStream::~ProjectStream()
{
  try {
    close();
  } catch (const PAL::Exception&) {
    // A stream that was never closed explicitly loses its close errors.
  }
}

uint32_t ProjectStream::read(unsigned char* data, uint32_t size)
{
  if (!m_input) notOpenedFor(__LINE__);
  try {
    return m_input->read(data, size);
  } catch (const zipstor::ZipError& error) {
    storageFailed(error, __LINE__);
  }
}

void ProjectStream::write(const unsigned char* data, uint32_t size)
{
  if (!m_output) notOpenedFor(__LINE__);
  try {
    m_output->write(data, size);
  } catch (const zipstor::ZipError& error) {
    storageFailed(error, __LINE__);
  }
}

void ProjectStream::close()
{
  // Taken out first, so the stream counts as closed whatever happens next.
  const PAL::SmartPtr<zipstor::StorageInStream> input = m_input;
  // The local pointers keep the members alive across the resets. A second close, including the
  // destructor's after an explicit one, finds both null and does nothing.
  const PAL::SmartPtr<zipstor::StorageOutStream> output = m_output;
  m_input.reset();
  m_output.reset();
  try {
    if (input) input->close();
    if (output) output->close();
  } catch (const zipstor::ZipError& error) {
    storageFailed(error, __LINE__);
  }
}

}  // namespace raxoeng
