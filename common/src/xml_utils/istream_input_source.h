#pragma once
// The parser's input source over a byte stream of the standard library. The system id is
// "istream", the name under which the parser reports the document. The stream is the
// caller's and must outlive the parse.

#include <istream>

#include <xercesc/sax/InputSource.hpp>

namespace xmlu {

class IstreamInputSource : public xercesc::InputSource {
public:
  IstreamInputSource(std::istream& in, xercesc::MemoryManager* memoryManager);

  // A new stream object over the same byte stream; the parser owns and deletes it.
  xercesc::BinInputStream* makeStream() const override;

private:
  std::istream* m_in;
};

}  // namespace xmlu
