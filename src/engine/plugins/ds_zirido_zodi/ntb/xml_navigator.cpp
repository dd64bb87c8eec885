#include "ntb/xml_navigator.h"

#include <fstream>
#include <memory>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "pal/code_cvt.h"
#include "xml_utils/budgeted_dom_parser.h"
#include "xml_utils/counting_input_source.h"
#include "xml_utils/panic_handler.h"
#include "xml_utils/xml_char.h"
#include "xml_utils/xml_platform.h"

namespace ZDAL::AIDA {

namespace {

const std::streamoff kMaxDocumentBytes = 64 * 1024 * 1024;
const XMLSize_t kMaxEntityExpansions = 1000;
// Method files hold names and numbers in their attributes and texts; a longer value is no
// method file. The bound holds on the decoded characters, whatever the file's encoding: the
// parser may not build a block for a much longer value (BoundedMemoryManager), an attribute
// value longer than this is refused as its element starts and a text as it passes it.
const std::size_t kMaxValueCharacters = 1024 * 1024;
// The parser holds a value in UTF-16 units, two for a character beyond the Basic Multilingual
// Plane: its blocks may grow to what the longest value takes in those.
const std::size_t kMaxUnitsOfAValue = 2 * kMaxValueCharacters;

using xercesc::XMLUni;
using Tree = CXmlNavigator::Tree;

// Appends the parser's text as UTF-8, as the system converts its wide texts.
void appendUtf8(std::string& out, const XMLCh* text, std::size_t length)
{
  out += PAL::toUtf8(xmlu::toWide(text, length));
}

std::string utf8(const XMLCh* text)
{
  std::string out;
  if (text != nullptr) appendUtf8(out, text, xercesc::XMLString::stringLen(text));
  return out;
}

// The characters of `length` UTF-16 units, as the bounds count them.
std::size_t characters(const XMLCh* text, std::size_t length)
{
  return xmlu::characterCount(text, length);
}

// Thrown out of the parse for a document the navigator refuses; `why` says which bound.
struct RefusedInput {
  std::string why;
};

// Keeps the first problem the parser reports, and its place, instead of throwing it.
class ErrorKeeper : public xercesc::HandlerBase {
public:
  void warning(const xercesc::SAXParseException&) override {}
  void error(const xercesc::SAXParseException& e) override { keep(e); }
  void fatalError(const xercesc::SAXParseException& e) override { keep(e); }
  const std::string& First() const { return m_first; }
  bool Any() const { return m_errors > 0; }

private:
  void keep(const xercesc::SAXParseException& e)
  {
    if (m_errors++ == 0) {
      m_first = "line " + std::to_string(e.getLineNumber()) + ", col " + std::to_string(e.getColumnNumber()) + " - " +
                utf8(e.getMessage());
    }
  }
  int m_errors = 0;
  std::string m_first;
};

// Hands the parser's position to the budget, for the place of a refusal.
class LocatorKeeper : public xercesc::DefaultHandler {
public:
  explicit LocatorKeeper(xmlu::BoundedMemoryManager& memory) : m_memory(memory) {}
  void setDocumentLocator(const xercesc::Locator* const locator) override { m_memory.setLocator(locator); }

private:
  xmlu::BoundedMemoryManager& m_memory;
};

// The reader of method files: the parser's own events, taken before any handler, build the
// navigator's tree. A DOCTYPE that only names its DTD is read and the DTD never loaded; one with
// an internal subset (entities, which could expand far beyond the file) is refused as soon as
// its declaration is read, before the subset is parsed; so is an element with an attribute
// value or a text that is too long (counted in characters).
// Nodes are counted as the parser reports them within the budget of BoundedMemoryManager,
// which also holds the parser's own memory: a text once however many pieces it comes in (its
// character references, its buffer ends), a CDATA section, comment or processing instruction
// each as one. The tree holds each character once, and a fixed record an element and an
// attribute, so it grows with the nodes the budget allows.
class MethodFileReader : private xmlu::ParseMemory, public xercesc::SAX2XMLReaderImpl {
public:
  explicit MethodFileReader(Tree& tree)
      : ParseMemory(xmlu::BoundedMemoryManager::blockBytesFor(kMaxUnitsOfAValue), xmlu::DocumentBudget()),
        xercesc::SAX2XMLReaderImpl(&m_memory), m_tree(tree), m_locator(m_memory)
  {
    setFeature(XMLUni::fgSAX2CoreNameSpaces, false);
    setFeature(XMLUni::fgSAX2CoreValidation, false);
    setFeature(XMLUni::fgXercesSchema, false);
    setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    setFeature(XMLUni::fgXercesSkipDTDValidation, true);
    setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    m_security.setEntityExpansionLimit(kMaxEntityExpansions);
    setProperty(XMLUni::fgXercesSecurityManager, &m_security);
    setInputBufferSize(xmlu::BoundedMemoryManager::kTextPiece);
    setContentHandler(&m_locator);
    // With a lexical handler the parser hands its DOCTYPE declaration to doctypeDecl below.
    setLexicalHandler(&m_locator);
  }

  xmlu::BoundedMemoryManager& Memory() { return m_memory; }

  void ParseCounted(const xercesc::InputSource& source)
  {
    const xmlu::CountingInputSource counted(source, m_memory);
    parse(counted);
  }

  // A DOCTYPE that only names its DTD (SYSTEM or PUBLIC, as the instrument's own files do) is
  // read: the external subset is never loaded (external DTD loading is off and no entity is
  // resolved), so the name costs nothing. An internal subset is refused.
  void doctypeDecl(const xercesc::DTDElementDecl&, const XMLCh* const, const XMLCh* const,
                   const bool hasIntSubset, const bool) override
  {
    if (hasIntSubset) throw RefusedInput{"a DOCTYPE declaration with an internal subset"};
  }

  void startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int, const XMLCh* const,
                    const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList, const XMLSize_t attrCount,
                    const bool isEmpty, const bool) override
  {
    m_memory.startElement(attrCount);
    m_textCounted = false;
    m_run = 0;
    const uint32_t index = static_cast<uint32_t>(m_tree.elements.size());
    CXmlNavigator::Element element;
    element.name = Name(elemDecl.getFullName());
    element.parent = m_open.empty() ? CXmlNavigator::kNone : m_open.back();
    element.firstAttribute = static_cast<uint32_t>(m_tree.attributes.size());
    element.attributes = static_cast<uint32_t>(attrCount);
    for (XMLSize_t i = 0; i < attrCount; ++i) {
      const xercesc::XMLAttr* attribute = attrList.elementAt(i);
      const XMLCh* value = attribute->getValue();
      const std::size_t length = xercesc::XMLString::stringLen(value);
      if (characters(value, length) > kMaxValueCharacters)
        throw RefusedInput{"an attribute value is longer than 1048576 characters"};
      CXmlNavigator::Attribute stored;
      stored.name = Name(attribute->getQName());
      stored.value = m_tree.text.size();
      appendUtf8(m_tree.text, value, length);
      stored.valueLength = m_tree.text.size() - stored.value;
      m_tree.attributes.push_back(stored);
    }
    // Linked to its parent's last child, or the first at the top level.
    if (!m_open.empty()) {
      uint32_t& last = m_lastChild[m_open.size() - 1];
      if (last == CXmlNavigator::kNone) {
        m_tree.elements[m_open.back()].firstChild = index;
      } else {
        m_tree.elements[last].nextSibling = index;
      }
      last = index;
    }
    m_tree.elements.push_back(element);
    m_open.push_back(index);
    if (m_lastChild.size() < m_open.size()) m_lastChild.resize(m_open.size());
    m_lastChild[m_open.size() - 1] = CXmlNavigator::kNone;
    if (m_pending.size() < m_open.size()) m_pending.resize(m_open.size());
    m_pending[m_open.size() - 1].clear();
    if (isEmpty) Close();
  }

  void endElement(const xercesc::XMLElementDecl&, const unsigned int, const bool, const XMLCh* const) override
  {
    Close();
  }

  void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override
  {
    if (cdataSection) {
      m_memory.countNode();
      m_textCounted = false;
      m_run = 0;
    } else if (!m_textCounted && !xmlu::BoundedMemoryManager::blank(chars, length)) {
      m_memory.countNode();
      m_textCounted = true;
    }
    m_run += characters(chars, length);
    if (m_run > kMaxValueCharacters) throw RefusedInput{"a text is longer than 1048576 characters"};
    // Character data outside the root element is only white space, and no element's.
    if (!m_open.empty()) appendUtf8(m_pending[m_open.size() - 1], chars, length);
    if (cdataSection) m_run = 0;
  }
  void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override
  {
    docCharacters(chars, length, cdataSection);
  }
  void docComment(const XMLCh* const) override { Markup(); }
  void docPI(const XMLCh* const, const XMLCh* const) override { Markup(); }

private:
  void Markup()
  {
    m_memory.countNode();
    m_textCounted = false;
    m_run = 0;
  }

  void Close()
  {
    m_memory.endElement();
    m_textCounted = false;
    m_run = 0;
    if (m_open.empty()) return;
    std::string& pending = m_pending[m_open.size() - 1];
    CXmlNavigator::Element& element = m_tree.elements[m_open.back()];
    element.text = m_tree.text.size();
    element.textLength = pending.size();
    m_tree.text += pending;
    pending.clear();
    m_open.pop_back();
  }

  uint32_t Name(const XMLCh* name)
  {
    std::string text = utf8(name);
    const auto found = m_names.find(text);
    if (found != m_names.end()) return found->second;
    const uint32_t index = static_cast<uint32_t>(m_tree.names.size());
    m_tree.names.push_back(text);
    m_names.emplace(std::move(text), index);
    return index;
  }

  Tree& m_tree;
  LocatorKeeper m_locator;
  xercesc::SecurityManager m_security;
  std::map<std::string, uint32_t> m_names;
  std::vector<uint32_t> m_open;       // the elements open, outermost first
  std::vector<uint32_t> m_lastChild;  // of each open element
  std::vector<std::string> m_pending; // the text of each open element so far
  bool m_textCounted = false;         // the text being read was counted
  std::size_t m_run = 0;              // characters of the text being read
};

// "" with the whole file in `bytes`, or why it cannot be read (`tooLarge`: its size is refused).
std::string readWhole(const std::string& path, std::string& bytes, bool& tooLarge)
{
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot be opened";
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return "cannot be read";
  tooLarge = size > kMaxDocumentBytes;
  if (tooLarge) return "the file is larger than 67108864 bytes";
  in.seekg(0, std::ios::beg);
  // Read in one piece of the file's size: the text costs its size once.
  bytes.resize(static_cast<std::size_t>(size));
  in.read(&bytes[0], size);
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return in.bad() ? "cannot be read" : "";
}

}  // namespace

void CXmlNavigator::Tree::clear()
{
  *this = Tree();
}

CXmlNavigator::CXmlNavigator()
{
  xmlu::XmlPlatform::instance()->initialize(new xmlu::XCS_PanicHandler(), nullptr);
}

CXmlNavigator::~CXmlNavigator() = default;

bool CXmlNavigator::Load(const std::string& path)
{
  m_tree.clear();
  m_loaded = false;
  m_refused = false;
  m_loadError.clear();
  m_saved.clear();
  ResetPos();
  std::string bytes;
  std::string why = readWhole(path, bytes, m_refused);
  if (why.empty()) {
    try {
      MethodFileReader reader(m_tree);
      ErrorKeeper errors;
      reader.setErrorHandler(&errors);
      xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), "document");
      source.setCopyBufToStream(false);  // the bytes outlive the parse
      try {
        reader.ParseCounted(source);
      } catch (const xercesc::OutOfMemoryException&) {
        const xmlu::BoundedMemoryManager& memory = reader.Memory();
        if (!memory.refused()) throw;
        m_refused = true;
        why = "line " + std::to_string(memory.refusedLine()) + ", col " + std::to_string(memory.refusedColumn()) +
              " - " + memory.what(kMaxValueCharacters);
      }
      if (why.empty() && errors.Any()) why = errors.First();
      if (why.empty() && m_tree.elements.empty()) why = "no root element";
    } catch (const RefusedInput& refused) {
      m_refused = true;
      why = refused.why;
    } catch (...) {  // every other parser failure is a failed load
      why = "cannot be parsed";
    }
  }
  if (!why.empty()) {
    m_tree.clear();
    m_loadError = path + ": " + why;
    return false;
  }
  m_loaded = true;
  return true;
}

void CXmlNavigator::ResetPos()
{
  m_position = Position();
}

uint32_t CXmlNavigator::FirstAtLevel() const
{
  if (m_position.parent != kNone) return m_tree.elements[m_position.parent].firstChild;
  return m_tree.elements.empty() ? kNone : 0;
}

uint32_t CXmlNavigator::NextNamed(uint32_t element, const std::string& name) const
{
  for (; element != kNone; element = m_tree.elements[element].nextSibling) {
    if (name.empty() || m_tree.names[m_tree.elements[element].name] == name) return element;
  }
  return kNone;
}

bool CXmlNavigator::FindElem(const std::string& name)
{
  const uint32_t start = m_position.main != kNone ? m_tree.elements[m_position.main].nextSibling : FirstAtLevel();
  const uint32_t found = NextNamed(start, name);
  if (found == kNone) return false;
  m_position.main = found;
  m_position.child = kNone;
  return true;
}

bool CXmlNavigator::FindChildElem(const std::string& name)
{
  if (m_position.main == kNone) return false;
  const uint32_t start = m_position.child != kNone ? m_tree.elements[m_position.child].nextSibling
                                                   : m_tree.elements[m_position.main].firstChild;
  const uint32_t found = NextNamed(start, name);
  if (found == kNone) return false;
  m_position.child = found;
  return true;
}

bool CXmlNavigator::IntoElem()
{
  if (m_position.main == kNone) return false;
  m_position.parent = m_position.main;
  m_position.main = m_position.child;
  m_position.child = kNone;
  return true;
}

bool CXmlNavigator::OutOfElem()
{
  if (m_position.parent == kNone) return false;
  m_position.child = m_position.main;
  m_position.main = m_position.parent;
  m_position.parent = m_tree.elements[m_position.parent].parent;
  return true;
}

std::string CXmlNavigator::GetChildTagName() const
{
  return m_position.child != kNone ? m_tree.names[m_tree.elements[m_position.child].name] : std::string();
}

std::string CXmlNavigator::GetChildData() const
{
  if (m_position.child == kNone) return std::string();
  const Element& child = m_tree.elements[m_position.child];
  return m_tree.text.substr(child.text, child.textLength);
}

std::string CXmlNavigator::GetChildAttrib(const std::string& name) const
{
  if (m_position.child == kNone) return std::string();
  const Element& child = m_tree.elements[m_position.child];
  for (uint32_t i = 0; i < child.attributes; ++i) {
    const Attribute& attribute = m_tree.attributes[child.firstAttribute + i];
    if (m_tree.names[attribute.name] == name) return m_tree.text.substr(attribute.value, attribute.valueLength);
  }
  return std::string();
}

void CXmlNavigator::SavePos(const std::string& name)
{
  m_saved[name] = m_position;
}

bool CXmlNavigator::RestorePos(const std::string& name)
{
  const auto found = m_saved.find(name);
  if (found == m_saved.end()) return false;
  m_position = found->second;
  return true;
}

}  // namespace ZDAL::AIDA
