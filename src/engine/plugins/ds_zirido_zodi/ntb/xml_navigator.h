#pragma once

#include <map>
#include <memory>
#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>

namespace ZDAL::AIDA {

// Walks a small XML document read whole into memory. A position is three elements: the
// parent (null at the document's top level), the current element at the parent's level,
// and the current child of the current element. Element names and texts are UTF-8.
//
// Loading never reads a DTD or an external entity and refuses documents whose DOCTYPE
// declares anything, before its subset is read; a missing file, a file over 64 MiB, malformed
// XML or an attribute value or text of more than 1 Mi characters (in any encoding) fails the
// load; so does a document that holds more nodes, nests deeper (256 levels) or needs more memory
// than its size allows (xmlu::BudgetedDomParser), as soon as it does.
class CXmlNavigator {
public:
  CXmlNavigator();
  ~CXmlNavigator();
  CXmlNavigator(const CXmlNavigator&) = delete;
  CXmlNavigator& operator=(const CXmlNavigator&) = delete;

  // Reads and parses the file at a file-system path; the position is reset.
  bool Load(const std::string& path);
  // Back to the document's top level, before its first element.
  void ResetPos();
  // The next element of the name (any with an empty name) at the current level, after the
  // current element; it becomes the current element, without a current child.
  bool FindElem(const std::string& name = std::string());
  // The next child of the current element with the name (any with an empty name), after the
  // current child; it becomes the current child.
  bool FindChildElem(const std::string& name = std::string());
  // The current element becomes the parent and the current child the current element.
  bool IntoElem();
  // The parent becomes the current element and the current element the current child.
  bool OutOfElem();
  // Tag, text and attribute of the current child; empty when there is none.
  std::string GetChildTagName() const;
  std::string GetChildData() const;
  std::string GetChildAttrib(const std::string& name) const;
  void SavePos(const std::string& name);
  // False, position unchanged, for a name never saved.
  bool RestorePos(const std::string& name);

private:
  struct Position {
    xercesc::DOMElement* parent = nullptr;
    xercesc::DOMElement* main = nullptr;
    xercesc::DOMElement* child = nullptr;
  };

  xercesc::DOMElement* FirstAtLevel() const;

  std::unique_ptr<xercesc::SecurityManager> m_security;
  // Holds the document, made with the parser's own memory.
  std::unique_ptr<xercesc::XercesDOMParser> m_parser;
  xercesc::DOMDocument* m_document = nullptr;
  Position m_position;
  std::map<std::string, Position> m_saved;
};

}  // namespace ZDAL::AIDA
