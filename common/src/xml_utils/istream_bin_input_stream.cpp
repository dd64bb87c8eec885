/*
 * Reads in two layers: the inner one reads and throws, the outer one keeps whatever was thrown and
 * reports 0 bytes.
 */
#include "xml_utils/istream_bin_input_stream.h"

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "pal/assert_failure.h"

namespace xmlu {

XMLSize_t IstreamBinInputStream::readBytes(XMLByte* const toFill, const XMLSize_t maxToRead)
{
  // Outside the try, so this one is thrown to the caller, not kept.
  if (toFill == nullptr) throw PAL::AssertFailure(L"toFill is NULL", __LINE__, "stream");
  if (m_failure->failed()) return 0;
  try {
    return readOrKeepFailure(toFill, maxToRead);
  } catch (...) {
    // Carried past the parser to the caller, which raises it after the parse.
    m_failure->keep(std::current_exception());
    return 0;
  }
}

XMLSize_t IstreamBinInputStream::readOrKeepFailure(XMLByte* const toFill, const XMLSize_t maxToRead)
{
  m_in->read(reinterpret_cast<char*>(toFill), static_cast<std::streamsize>(maxToRead));
  const std::streamsize count = m_in->gcount();
  // Reaching the end sets eofbit and failbit, not badbit: with 10 bytes left, this call returns 10
  // and the next 0.
  if (m_in->bad()) {
    ThrowXML(xercesc::XMLPlatformUtilsException, xercesc::XMLExcepts::File_CouldNotReadFromFile);
  }
  m_bytesRead += static_cast<uint64_t>(count);
  return static_cast<XMLSize_t>(count);
}

}  // namespace xmlu
