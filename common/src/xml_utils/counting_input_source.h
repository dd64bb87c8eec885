#pragma once
// An input source that reads another one and tells the parse's memory manager every byte the
// parser reads, so that the document's budget grows with the part of it read so far
// (BoundedMemoryManager::addInput). The parser reads ahead of its position by one buffer at most.
// Every read is filled as far as the parser asks, whatever pieces the wrapped stream gives
// (a pipe, a socket or a reply in small pieces): so the bytes counted at each point of the parse,
// and the document's verdict, depend on the document alone.
// The wrapped source must outlive this one; system id, public id and encoding are its own.
// Header only: the parser library, which links no common library, uses it as well.

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>

#include "xml_utils/bounded_memory_manager.h"

namespace xmlu {

class CountingBinInputStream : public xercesc::BinInputStream {
public:
  // Takes over `inner`.
  CountingBinInputStream(xercesc::BinInputStream* inner, BoundedMemoryManager& memory) : m_inner(inner), m_memory(&memory)
  {
  }
  ~CountingBinInputStream() override { delete m_inner; }
  CountingBinInputStream(const CountingBinInputStream&) = delete;
  CountingBinInputStream& operator=(const CountingBinInputStream&) = delete;

  XMLFilePos curPos() const override { return m_inner->curPos(); }
  XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override
  {
    XMLSize_t count = 0;
    while (count < maxToRead) {
      const XMLSize_t piece = m_inner->readBytes(toFill + count, maxToRead - count);
      if (piece == 0) break;
      count += piece;
    }
    m_memory->addInput(count);
    return count;
  }
  const XMLCh* getContentType() const override { return m_inner->getContentType(); }
  const XMLCh* getEncoding() const override { return m_inner->getEncoding(); }

private:
  xercesc::BinInputStream* m_inner;
  BoundedMemoryManager* m_memory;
};

class CountingInputSource : public xercesc::InputSource {
public:
  CountingInputSource(const xercesc::InputSource& inner, BoundedMemoryManager& memory)
      : xercesc::InputSource(inner.getSystemId(), inner.getPublicId(), xercesc::XMLPlatformUtils::fgMemoryManager),
        m_inner(&inner), m_memory(&memory)
  {
    if (inner.getEncoding() != nullptr) setEncoding(inner.getEncoding());
    setIssueFatalErrorIfNotFound(inner.getIssueFatalErrorIfNotFound());
  }

  xercesc::BinInputStream* makeStream() const override
  {
    xercesc::BinInputStream* inner = m_inner->makeStream();
    if (inner == nullptr) return nullptr;
    return new (getMemoryManager()) CountingBinInputStream(inner, *m_memory);
  }

private:
  const xercesc::InputSource* m_inner;
  BoundedMemoryManager* m_memory;
};

}  // namespace xmlu
