#include "ntb/xml_navigator.h"

#include <fstream>

#include <xercesc/dom/DOMDocumentType.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "pal/code_cvt.h"
#include "xml_utils/budgeted_dom_parser.h"
#include "xml_utils/panic_handler.h"
#include "xml_utils/xml_char.h"
#include "xml_utils/xml_platform.h"

namespace ZDAL::AIDA {

namespace {

const std::streamoff kMaxDocumentBytes = 64 * 1024 * 1024;
const XMLSize_t kMaxEntityExpansions = 1000;
// Method files hold names and numbers in their attributes and texts; a longer value is no
// method file, and the tree the parser would build for it costs many times its length. The
// bound holds on the decoded characters, whatever the file's encoding: the parser may not build
// a block for a much longer value (BoundedMemoryManager), and an attribute value longer than
// this is refused as its element starts.
const std::size_t kMaxValueCharacters = 1024 * 1024;

using xercesc::DOMElement;
using xercesc::DOMNode;

std::string utf8(const XMLCh* text)
{
  return PAL::toUtf8(xmlu::toWide(text));
}

bool named(const DOMElement* element, const std::string& name)
{
  return name.empty() || utf8(element->getTagName()) == name;
}

// Counts every problem the parser reports instead of throwing it.
class ErrorCounter : public xercesc::HandlerBase {
public:
  void warning(const xercesc::SAXParseException&) override {}
  void error(const xercesc::SAXParseException&) override { ++m_errors; }
  void fatalError(const xercesc::SAXParseException&) override { ++m_errors; }
  int Errors() const { return m_errors; }

private:
  int m_errors = 0;
};

bool readWhole(const std::string& path, std::string& bytes)
{
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxDocumentBytes) return false;
  in.seekg(0, std::ios::beg);
  // Read in one piece of the file's size: the text costs its size once.
  bytes.resize(static_cast<std::size_t>(size));
  in.read(&bytes[0], size);
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return !in.bad();
}

// Thrown out of the parse for a document the navigator refuses.
struct Refused {};

// The parser of method files: a DOCTYPE that names an external subset or has an internal one
// (entities, which could expand far beyond the file) is refused as soon as its declaration is
// read, before the subset is parsed; so is an element with an attribute value that is too long.
// The tree is built within the budget of xmlu::BudgetedDomParser: nodes and memory in proportion
// to the bytes read.
class MethodFileParser : public xmlu::BudgetedDomParser {
public:
  MethodFileParser() : xmlu::BudgetedDomParser(xmlu::BoundedMemoryManager::blockBytesFor(kMaxValueCharacters))
  {
    getScanner()->setInputBufferSize(xmlu::BoundedMemoryManager::kTextPiece);
  }

  void doctypeDecl(const xercesc::DTDElementDecl& elemDecl, const XMLCh* const publicId, const XMLCh* const systemId,
                   const bool hasIntSubset, const bool hasExtSubset) override
  {
    if (hasIntSubset || hasExtSubset || (systemId != nullptr && *systemId != 0)) throw Refused();
    xercesc::XercesDOMParser::doctypeDecl(elemDecl, publicId, systemId, hasIntSubset, hasExtSubset);
  }

  void startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId, const XMLCh* const elemPrefix,
                    const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList, const XMLSize_t attrCount,
                    const bool isEmpty, const bool isRoot) override
  {
    for (XMLSize_t i = 0; i < attrCount; ++i) {
      if (xercesc::XMLString::stringLen(attrList.elementAt(i)->getValue()) > kMaxValueCharacters) throw Refused();
    }
    xmlu::BudgetedDomParser::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
  }
};

}  // namespace

CXmlNavigator::CXmlNavigator()
{
  xmlu::XmlPlatform::instance()->initialize(new xmlu::XCS_PanicHandler(), nullptr);
}

CXmlNavigator::~CXmlNavigator()
{
  m_parser.reset();
}

bool CXmlNavigator::Load(const std::string& path)
{
  m_parser.reset();
  m_document = nullptr;
  m_saved.clear();
  ResetPos();
  std::string bytes;
  if (!readWhole(path, bytes)) return false;
  try {
    m_security = std::make_unique<xercesc::SecurityManager>();
    m_security->setEntityExpansionLimit(kMaxEntityExpansions);
    auto parser = std::make_unique<MethodFileParser>();
    parser->setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    parser->setDoNamespaces(false);
    parser->setDoSchema(false);
    parser->setLoadExternalDTD(false);
    parser->setSkipDTDValidation(true);
    parser->setDisableDefaultEntityResolution(true);
    parser->setCreateEntityReferenceNodes(false);
    parser->setSecurityManager(m_security.get());
    ErrorCounter errors;
    parser->setErrorHandler(&errors);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), "document");
    source.setCopyBufToStream(false);  // the bytes outlive the parse
    parser->parseCounted(source);
    parser->setErrorHandler(nullptr);
    xercesc::DOMDocument* document = parser->getDocument();
    if (errors.Errors() > 0 || document == nullptr || document->getDocumentElement() == nullptr) {
      parser.reset();
      return false;
    }
    m_parser = std::move(parser);
    m_document = document;
    return true;
  } catch (...) {  // every parser failure, and a refused document, is a failed load
    return false;
  }
}

void CXmlNavigator::ResetPos()
{
  m_position = Position();
}

DOMElement* CXmlNavigator::FirstAtLevel() const
{
  if (m_position.parent != nullptr) return m_position.parent->getFirstElementChild();
  return m_document != nullptr ? m_document->getDocumentElement() : nullptr;
}

bool CXmlNavigator::FindElem(const std::string& name)
{
  DOMElement* element = m_position.main != nullptr ? m_position.main->getNextElementSibling() : FirstAtLevel();
  for (; element != nullptr; element = element->getNextElementSibling()) {
    if (!named(element, name)) continue;
    m_position.main = element;
    m_position.child = nullptr;
    return true;
  }
  return false;
}

bool CXmlNavigator::FindChildElem(const std::string& name)
{
  if (m_position.main == nullptr) return false;
  DOMElement* element = m_position.child != nullptr ? m_position.child->getNextElementSibling()
                                                    : m_position.main->getFirstElementChild();
  for (; element != nullptr; element = element->getNextElementSibling()) {
    if (!named(element, name)) continue;
    m_position.child = element;
    return true;
  }
  return false;
}

bool CXmlNavigator::IntoElem()
{
  if (m_position.main == nullptr) return false;
  m_position.parent = m_position.main;
  m_position.main = m_position.child;
  m_position.child = nullptr;
  return true;
}

bool CXmlNavigator::OutOfElem()
{
  if (m_position.parent == nullptr) return false;
  m_position.child = m_position.main;
  m_position.main = m_position.parent;
  DOMNode* above = m_position.parent->getParentNode();
  m_position.parent =
      above != nullptr && above->getNodeType() == DOMNode::ELEMENT_NODE ? static_cast<DOMElement*>(above) : nullptr;
  return true;
}

std::string CXmlNavigator::GetChildTagName() const
{
  return m_position.child != nullptr ? utf8(m_position.child->getTagName()) : std::string();
}

std::string CXmlNavigator::GetChildData() const
{
  if (m_position.child == nullptr) return std::string();
  std::string text;
  for (DOMNode* node = m_position.child->getFirstChild(); node != nullptr; node = node->getNextSibling()) {
    const auto type = node->getNodeType();
    if (type == DOMNode::TEXT_NODE || type == DOMNode::CDATA_SECTION_NODE) text += utf8(node->getNodeValue());
  }
  return text;
}

std::string CXmlNavigator::GetChildAttrib(const std::string& name) const
{
  if (m_position.child == nullptr) return std::string();
  const std::u16string key = xmlu::toXmlCh(PAL::fromUtf8(name));
  return utf8(m_position.child->getAttribute(key.c_str()));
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
