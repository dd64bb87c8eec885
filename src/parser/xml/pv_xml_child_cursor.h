#pragma once

#include <string>

#include "xml/pv_xml_element.h"
#include "xml/pv_xml_name_match.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
class DOMNodeList;
XERCES_CPP_NAMESPACE_END

namespace halvorn {

// Walks the element children of one element, optionally only those that answer to one name
// (pv_xml_name_match; an empty filter passes every element child). Positions index the
// parent's child node list:
//   for (int i = cursor.first(); !cursor.atEnd(i); cursor.next(i)) use(cursor.item(i));
class pv_xml_child_cursor {
 public:
  pv_xml_child_cursor() = default;
  pv_xml_child_cursor(xercesc::DOMNodeList* nodes, const pv_xml_name_match& filter);

  int first() const;
  void next(int& position) const;
  bool atEnd(int position) const;
  // The element at the position; null when the node there is no element.
  pv_xml_element item(int position) const;

 private:
  int passingFrom(int position) const;
  // The node at a position below the count; walks siblings from the last node asked for,
  // so a forward walk costs one step per node.
  xercesc::DOMNode* nodeAt(int position) const;

  xercesc::DOMNodeList* nodes_ = nullptr;
  unsigned count_ = 0;
  pv_xml_name_match filter_;
  mutable int cachedPosition_ = -1;
  mutable xercesc::DOMNode* cachedNode_ = nullptr;
};

}  // namespace halvorn
