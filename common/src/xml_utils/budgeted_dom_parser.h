#pragma once
// A DOM parser that builds its tree within the budget of its memory manager
// (BoundedMemoryManager): every element (with its attributes), text, CDATA section, comment and
// processing instruction is counted as the parser reports it, before it is built, and the memory
// of the parser and of its document is the manager's; parseCounted() counts the bytes read. A
// text is counted once, as the one node the tree makes of it, however many pieces the parser
// hands over (character references, entities, buffer ends). A document past its budget ends the
// parse with the parser's OutOfMemoryException and memory().refused() (memory().what() says which
// bound, refusedLine() where).
// Subclasses that override the handlers below call these versions.
// Header only: the parser library, which links no common library, uses it as well.

#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include "xml_utils/bounded_memory_manager.h"
#include "xml_utils/counting_input_source.h"

namespace xmlu {

// The memory of one parse, made before the parser (a base class listed first) and released
// after it and its document.
struct ParseMemory {
  ParseMemory(std::size_t blockLimitBytes, const BoundedMemoryManager::Budget& budget) : m_memory(blockLimitBytes, budget) {}
  BoundedMemoryManager m_memory;
};

class BudgetedDomParser : private ParseMemory, public xercesc::XercesDOMParser {
public:
  explicit BudgetedDomParser(std::size_t blockLimitBytes,
                             const BoundedMemoryManager::Budget& budget = BoundedMemoryManager::Budget())
      : ParseMemory(blockLimitBytes, budget), xercesc::XercesDOMParser(nullptr, &m_memory)
  {
  }

  BoundedMemoryManager& memory() { return m_memory; }
  const BoundedMemoryManager& memory() const { return m_memory; }

  // Parses `source`, counting its bytes.
  void parseCounted(const xercesc::InputSource& source)
  {
    const CountingInputSource counted(source, m_memory);
    m_memory.setLocator(getScanner()->getLocator());
    m_textCounted = false;
    parse(counted);
  }

  void startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId, const XMLCh* const elemPrefix,
                    const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList, const XMLSize_t attrCount,
                    const bool isEmpty, const bool isRoot) override
  {
    m_textCounted = false;
    m_memory.startElement(attrCount);
    // An empty element is ended by its start; an end the parser may pass on for it does not count.
    m_inEmptyElement = isEmpty;
    xercesc::XercesDOMParser::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
    m_inEmptyElement = false;
    if (isEmpty) m_memory.endElement();
  }
  void endElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId, const bool isRoot,
                  const XMLCh* const elemPrefix) override
  {
    m_textCounted = false;
    if (!m_inEmptyElement) m_memory.endElement();
    xercesc::XercesDOMParser::endElement(elemDecl, urlId, isRoot, elemPrefix);
  }
  void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override
  {
    // A CDATA section is a node of its own, and so is the text after it; the pieces of one text
    // make one node.
    if (cdataSection) {
      m_memory.countNode();
      m_textCounted = false;
    } else if (!m_textCounted && !BoundedMemoryManager::blank(chars, length)) {
      m_memory.countNode();
      m_textCounted = true;
    }
    xercesc::XercesDOMParser::docCharacters(chars, length, cdataSection);
  }
  void docComment(const XMLCh* const comment) override
  {
    m_memory.countNode();
    m_textCounted = false;
    xercesc::XercesDOMParser::docComment(comment);
  }
  void docPI(const XMLCh* const target, const XMLCh* const data) override
  {
    m_memory.countNode();
    m_textCounted = false;
    xercesc::XercesDOMParser::docPI(target, data);
  }

private:
  bool m_inEmptyElement = false;
  bool m_textCounted = false;  // the text being read was counted
};

}  // namespace xmlu
