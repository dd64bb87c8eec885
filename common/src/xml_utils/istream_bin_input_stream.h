#pragma once
// The parser library's byte-stream object over a std::istream. readBytes returns the bytes
// read (0 at the end of the data); a stream whose bad bit is set after a read raises the
// library's XMLPlatformUtilsException "Could not read data from file"; a null
// destination raises PAL::AssertFailure "toFill is NULL".

#include <cstdint>
#include <istream>

#include <xercesc/util/BinInputStream.hpp>

namespace xmlu {

class IstreamBinInputStream : public xercesc::BinInputStream {
public:
  explicit IstreamBinInputStream(std::istream& in) : m_in(&in) {}

  XMLFilePos curPos() const override { return m_bytesRead; }
  XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override;
  const XMLCh* getContentType() const override { return nullptr; }

private:
  std::istream* m_in;
  uint32_t m_bytesRead = 0;
};

}  // namespace xmlu
