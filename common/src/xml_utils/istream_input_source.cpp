#include "xml_utils/istream_input_source.h"

#include "xml_utils/istream_bin_input_stream.h"

namespace xmlu {

IstreamInputSource::IstreamInputSource(std::istream& in, xercesc::MemoryManager* memoryManager)
    : xercesc::InputSource(u"istream", memoryManager), m_in(&in)
{
}

xercesc::BinInputStream* IstreamInputSource::makeStream() const
{
  return new (getMemoryManager()) IstreamBinInputStream(*m_in);
}

}  // namespace xmlu
