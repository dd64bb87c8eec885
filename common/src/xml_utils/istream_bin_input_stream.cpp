#include "xml_utils/istream_bin_input_stream.h"

#include <xercesc/util/PlatformUtils.hpp>

#include "pal/assert_failure.h"

namespace xmlu {

XMLSize_t IstreamBinInputStream::readBytes(XMLByte* const toFill, const XMLSize_t maxToRead)
{
  if (toFill == nullptr) throw PAL::AssertFailure(L"toFill is NULL", __LINE__, "stream");
  m_in->read(reinterpret_cast<char*>(toFill), static_cast<std::streamsize>(maxToRead));
  const std::streamsize count = m_in->gcount();
  if (m_in->bad()) {
    ThrowXML(xercesc::XMLPlatformUtilsException, xercesc::XMLExcepts::File_CouldNotReadFromFile);
  }
  m_bytesRead += static_cast<uint32_t>(count);
  return static_cast<XMLSize_t>(count);
}

}  // namespace xmlu
