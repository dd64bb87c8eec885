/*
 * Copies and resets a type description by whole-object assignment and finds its element and
 * attribute names by linear search.
 */
#include "xml/pv_xml_typeinfo.h"

namespace halvorn {
namespace {

// Matches case exactly and gives the first index, or -1 for a null, empty or unknown name.
int findName(const std::vector<std::string>& names, const char* name) {
  if (name == nullptr || *name == '\0') return -1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

void pv_xml_typeinfo::copyFrom(const pv_xml_typeinfo* other) {
  if (other != nullptr && other != this) *this = *other;
}

void pv_xml_typeinfo::defaultValues() { *this = pv_xml_typeinfo(); }

int pv_xml_typeinfo::findElement(const char* name) const { return findName(elementNames_, name); }

int pv_xml_typeinfo::findAttribute(const char* name) const { return findName(attributeNames_, name); }

}  // namespace halvorn
