#pragma once
// The parser library's byte-stream object over a std::istream. readBytes returns the bytes
// read (0 at the end of the data); a null destination raises PAL::AssertFailure
// "toFill is NULL".
//
// A failing stream never throws through the parser: whatever the stream raises (or, for a
// stream without exceptions, the library's XMLPlatformUtilsException "Could not read data
// from file" for its bad bit) is kept in the shared StreamFailure, and the parser is told
// the input ended. The caller raises the kept failure once the parser has returned.

#include <cstdint>
#include <exception>
#include <istream>
#include <memory>

#include <xercesc/util/BinInputStream.hpp>

namespace xmlu {

// The first failure of the byte streams made over one input source.
class StreamFailure {
public:
  void keep(std::exception_ptr failure)
  {
    if (!m_failure) m_failure = failure;
  }
  bool failed() const { return static_cast<bool>(m_failure); }
  // Throws the kept failure; returns when there is none.
  void rethrow() const
  {
    if (m_failure) std::rethrow_exception(m_failure);
  }

private:
  std::exception_ptr m_failure;
};

class IstreamBinInputStream : public xercesc::BinInputStream {
public:
  // `failure` receives the stream's failure; without one the object keeps its own.
  explicit IstreamBinInputStream(std::istream& in,
                                 const std::shared_ptr<StreamFailure>& failure = std::make_shared<StreamFailure>())
      : m_in(&in), m_failure(failure)
  {
  }

  XMLFilePos curPos() const override { return m_bytesRead; }
  XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override;
  bool failed() const { return m_failure->failed(); }
  const XMLCh* getContentType() const override { return nullptr; }

private:
  XMLSize_t readOrKeepFailure(XMLByte* const toFill, const XMLSize_t maxToRead);

  std::istream* m_in;
  std::shared_ptr<StreamFailure> m_failure;
  uint64_t m_bytesRead = 0;
};

}  // namespace xmlu
