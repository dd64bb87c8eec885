#pragma once
// The parser's input source over a byte stream of the standard library. The system id is
// "istream", the name under which the parser reports the document. The stream is the
// caller's and must outlive the parse.
//
// A failure of the byte stream reaches the parser as the end of the input (see
// IstreamBinInputStream); after the parse the caller calls rethrowStreamFailure, which
// raises that failure, so that it takes the place of whatever the parser made of the cut
// input.

#include <istream>
#include <memory>

#include <xercesc/sax/InputSource.hpp>

#include "xml_utils/istream_bin_input_stream.h"

namespace xmlu {

class IstreamInputSource : public xercesc::InputSource {
public:
  IstreamInputSource(std::istream& in, xercesc::MemoryManager* memoryManager);

  // A new stream object over the same byte stream; the parser owns and deletes it.
  xercesc::BinInputStream* makeStream() const override;

  bool streamFailed() const { return m_failure->failed(); }
  // Throws the stream's failure, if any; returns otherwise.
  void rethrowStreamFailure() const { m_failure->rethrow(); }

private:
  std::istream* m_in;
  std::shared_ptr<StreamFailure> m_failure;
};

}  // namespace xmlu
