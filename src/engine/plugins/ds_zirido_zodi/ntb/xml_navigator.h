#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ZDAL::AIDA {

// Walks a small XML document read whole into memory. A position is three elements: the
// parent (none at the document's top level), the current element at the parent's level,
// and the current child of the current element. Element names and texts are UTF-8.
//
// Loading never reads a DTD or an external entity: a DOCTYPE that only names its DTD is read
// without it, one with an internal subset is refused before the subset is read; a missing file,
// a file over 64 MiB, malformed XML or an attribute value or text of more than 1 Mi characters
// (code points, in any encoding) fails the
// load; so does a document that holds more nodes, nests deeper (256 levels), has an element of
// more attributes or needs more memory than its size allows (xmlu::BoundedMemoryManager), as
// soon as it does. LoadError() says why a load failed, naming the file and, for a refusal, the
// bound passed; Refused() tells a refusal by these bounds from a missing or malformed file.
//
// The document is kept as a compact tree of its own, not as the parser's: an element costs a
// few dozen bytes beside its name, texts and attribute values, held once in UTF-8, so a file of
// 64 MiB of small elements is held in about three times its size.
class CXmlNavigator {
public:
  CXmlNavigator();
  ~CXmlNavigator();
  CXmlNavigator(const CXmlNavigator&) = delete;
  CXmlNavigator& operator=(const CXmlNavigator&) = delete;

  // Reads and parses the file at a file-system path; the position is reset.
  bool Load(const std::string& path);
  const std::string& LoadError() const { return m_loadError; }
  bool Refused() const { return m_refused; }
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
  // Tag, text and attribute of the current child; empty when there is none. The text is the
  // child's own character data (its texts and CDATA sections, not those of its children).
  std::string GetChildTagName() const;
  std::string GetChildData() const;
  std::string GetChildAttrib(const std::string& name) const;
  void SavePos(const std::string& name);
  // False, position unchanged, for a name never saved.
  bool RestorePos(const std::string& name);

  // The tree as read; public for the reader that builds it.
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Element {
    uint32_t name = 0;
    uint32_t parent = kNone;
    uint32_t firstChild = kNone;
    uint32_t nextSibling = kNone;
    uint32_t firstAttribute = 0;
    uint32_t attributes = 0;
    uint64_t text = 0;  // offset in the text store
    uint64_t textLength = 0;
  };
  struct Attribute {
    uint32_t name = 0;
    uint64_t value = 0;
    uint64_t valueLength = 0;
  };
  struct Tree {
    std::vector<Element> elements;  // in document order; the first is the root
    std::vector<Attribute> attributes;
    std::vector<std::string> names;
    std::string text;  // every text and attribute value, one after the other
    void clear();
  };

private:
  struct Position {
    uint32_t parent = kNone;
    uint32_t main = kNone;
    uint32_t child = kNone;
  };

  uint32_t FirstAtLevel() const;
  uint32_t NextNamed(uint32_t element, const std::string& name) const;

  Tree m_tree;
  bool m_loaded = false;
  bool m_refused = false;
  std::string m_loadError;
  Position m_position;
  std::map<std::string, Position> m_saved;
};

}  // namespace ZDAL::AIDA
