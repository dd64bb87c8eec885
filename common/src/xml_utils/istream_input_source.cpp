/*
 * Hands the parser stream objects over one borrowed istream, all sharing one failure record, so a
 * failure stays readable after the parser deletes the stream.
 */
#include "xml_utils/istream_input_source.h"

namespace xmlu {

IstreamInputSource::IstreamInputSource(std::istream& in, xercesc::MemoryManager* memoryManager)
    : xercesc::InputSource(u"istream", memoryManager), m_in(&in), m_failure(std::make_shared<StreamFailure>())
{
}

xercesc::BinInputStream* IstreamInputSource::makeStream() const
{
  return new (getMemoryManager()) IstreamBinInputStream(*m_in, m_failure);
}

}  // namespace xmlu
