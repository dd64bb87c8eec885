/*
 * Steps through the element children of a node by their position in its child list, passing over
 * text, comments and elements the filter turns down. Both first and next go through passingFrom,
 * which returns the child count as its end mark. The nodes come from nodeAt, which remembers its
 * last place.
 */
#include "xml/pv_xml_child_cursor.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

namespace halvorn {

pv_xml_child_cursor::pv_xml_child_cursor(xercesc::DOMNodeList* nodes, const pv_xml_name_match& filter)
    : nodes_(nodes), count_(nodes == nullptr ? 0 : static_cast<unsigned>(nodes->getLength())), filter_(filter) {}

xercesc::DOMNode* pv_xml_child_cursor::nodeAt(int position) const {
  // A step backwards, or a walk that ran off the end, restarts at the first child: after position
  // 5, asking for 3 takes three steps from 0.
  if (cachedNode_ == nullptr || position < cachedPosition_) {
    cachedPosition_ = 0;
    cachedNode_ = nodes_->item(0);
  }
  while (cachedPosition_ < position && cachedNode_ != nullptr) {
    cachedNode_ = cachedNode_->getNextSibling();
    ++cachedPosition_;
  }
  return cachedNode_;
}

int pv_xml_child_cursor::passingFrom(int position) const {
  for (int i = position; i < static_cast<int>(count_); ++i) {
    const xercesc::DOMNode* node = nodeAt(i);
    if (node == nullptr) break;
    if (node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) continue;
    if (filter_.matches(node)) return i;
  }
  return static_cast<int>(count_);
}

int pv_xml_child_cursor::first() const {
  if (nodes_ == nullptr) return 0;
  return passingFrom(0);
}

void pv_xml_child_cursor::next(int& position) const {
  if (nodes_ == nullptr) return;
  position = passingFrom(position + 1);
}

bool pv_xml_child_cursor::atEnd(int position) const {
  return nodes_ == nullptr || position < 0 || position >= static_cast<int>(count_);
}

pv_xml_element pv_xml_child_cursor::item(int position) const {
  if (atEnd(position)) return pv_xml_element();
  xercesc::DOMNode* node = nodeAt(position);
  if (node == nullptr || node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) return pv_xml_element();
  return pv_xml_element(static_cast<xercesc::DOMElement*>(node));
}

}  // namespace halvorn
