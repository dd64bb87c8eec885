#include "xml_utils/istream_input_source.h"

namespace xmlu {

IstreamInputSource::IstreamInputSource(std::istream& in, xercesc::MemoryManager* memoryManager,
                                       std::size_t attributeLimitBytes)
    : xercesc::InputSource(u"istream", memoryManager), m_in(&in), m_failure(std::make_shared<StreamFailure>()),
      m_attributeLimit(attributeLimitBytes)
{
}

xercesc::BinInputStream* IstreamInputSource::makeStream() const
{
  return new (getMemoryManager()) IstreamBinInputStream(*m_in, m_failure, m_attributeLimit);
}

}  // namespace xmlu
