#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xml/pv_xml_dom_helper.h"
#include "xml/pv_xml_number_text.h"
#include "xml/pv_xml_owned_child.h"
#include "xml/pv_xml_owned_list.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_xml_schema;

// The element read and write shared by the element classes. A class lists its members once,
// in declaration order, in a static template
//   template <class Self, class Visitor> static void visitMembers(Self& self, Visitor& v);
// calling v.attribute(name, member[, format]), v.textChild(name, member),
// v.object(name, child) and v.list(name, children); the reader and writer below give
// those calls their meaning, and pv_xml_members runs them:
// - attribute: a field (an attribute, or else a child element with text) read with required
//   false when present; written as an attribute. Texts as they stand; ints "%d" (a text
//   that is no int records 2053 and fails); doubles "%lf" read and written with the format
//   given; bools read true for "true", "1" or "yes" in any case, written "true"/"false";
//   number texts (pv_xml_number_text) keep the text read when it starts with a number and
//   stay absent otherwise, without error; a number that is not finite (NaN, an infinity,
//   "1e400") records 2053 and fails, as doubles do.
// - textChild: an optional child element whose text is the value (intTextChild: read as
//   an int without error); content: the element's own text (always written).
// - object: an optional child element object (the first child of that name).
// - list: every child element of that name, in document order.
// Every member is reset before it is read; only present members are written. The first
// failure (of the helper or of a child's read or write) ends the walk with false.
class pv_xml_member_reader {
 public:
  pv_xml_member_reader(pv_xml_dom_helper& helper, pv_xml_element element) : h_(helper), e_(element) {}
  bool ok() const { return ok_ && h_.isValid(); }

  void attribute(const char* name, pv_xml_value<std::string>& member);
  void attribute(const char* name, pv_xml_value<int32_t>& member);
  void attribute(const char* name, pv_xml_value<double>& member, const char* format = "%f");
  void attribute(const char* name, pv_xml_value<bool>& member);
  void attribute(const char* name, pv_xml_number_text& member);
  void textChild(const char* name, pv_xml_value<std::string>& member);
  // A child whose text is read as getIntText does: no error, 0 for a text that is no number.
  void intTextChild(const char* name, pv_xml_value<int32_t>& member);
  // The element's own text, held without a have flag.
  void content(std::string& member);

  template <class T>
  void object(const char* name, pv_xml_owned_child<T>& member) {
    member.drop();
    if (!ok_ || !h_.hasChildElement(e_, name, 0)) return;
    std::unique_ptr<T> child(new T);
    if (!child->readElement(h_, h_.getChildElement(e_, name, 0))) {
      ok_ = false;
      return;
    }
    member.adopt(std::move(child));
    ok_ = h_.isValid();
  }

  // `form...`: further arguments of the children's readElement.
  template <class T, class... Form>
  void list(const char* name, pv_xml_owned_list<T>& member, Form... form) {
    member.clear();
    if (!ok_) return;
    const pv_xml_child_cursor children = h_.getChildren(e_, name);
    for (int i = children.first(); ok_ && !children.atEnd(i); children.next(i)) {
      const pv_xml_element item = children.item(i);
      std::unique_ptr<T> child(new T);
      if (item.isNull() || !child->readElement(h_, item, form...)) {
        ok_ = false;
        return;
      }
      member.adopt(std::move(child));
    }
    ok_ = ok_ && h_.isValid();
  }
  // The texts of every child element of that name.
  void textList(const char* name, std::vector<std::string>& member);

 private:
  bool present(const char* name);

  pv_xml_dom_helper& h_;
  pv_xml_element e_;
  bool ok_ = true;
};

class pv_xml_member_writer {
 public:
  pv_xml_member_writer(pv_xml_dom_helper& helper, pv_xml_element element) : h_(helper), e_(element) {}
  bool ok() const { return ok_ && h_.isValid(); }

  void attribute(const char* name, const pv_xml_value<std::string>& member);
  void attribute(const char* name, const pv_xml_value<int32_t>& member);
  void attribute(const char* name, const pv_xml_value<double>& member, const char* format = "%f");
  void attribute(const char* name, const pv_xml_value<bool>& member);
  void attribute(const char* name, const pv_xml_number_text& member);
  void textChild(const char* name, const pv_xml_value<std::string>& member);
  void intTextChild(const char* name, const pv_xml_value<int32_t>& member);
  // Always written, an empty text too.
  void content(const std::string& member);

  template <class T>
  void object(const char* name, const pv_xml_owned_child<T>& member) {
    if (!ok_ || !member.have() || member.get() == nullptr) return;
    writeChild(name, *member.get());
  }

  template <class T, class... Form>
  void list(const char* name, const pv_xml_owned_list<T>& member, Form... form) {
    for (int i = 0; ok_ && i < member.count(); ++i) writeChild(name, *member.get(i), form...);
  }
  void textList(const char* name, const std::vector<std::string>& member);

 private:
  template <class T, class... Form>
  void writeChild(const char* name, const T& child, Form... form) {
    const pv_xml_element element = h_.appendChildElement(e_, name);
    ok_ = !element.isNull() && h_.isValid() && child.writeElement(h_, element, form...) && h_.isValid();
  }
  void setAttribute(const char* name, const std::string& text);

  pv_xml_dom_helper& h_;
  pv_xml_element e_;
  bool ok_ = true;
};

// Runs an element class's member list (see above). A class names this as a friend.
class pv_xml_members {
 public:
  template <class C>
  static bool read(C& object, pv_xml_dom_helper& helper, pv_xml_element element) {
    pv_xml_member_reader reader(helper, element);
    C::visitMembers(object, reader);
    return reader.ok();
  }
  template <class C>
  static bool write(const C& object, pv_xml_dom_helper& helper, pv_xml_element element) {
    if (element.isNull()) return false;
    pv_xml_member_writer writer(helper, element);
    C::visitMembers(object, writer);
    return writer.ok();
  }

  template <class C>
  static std::string validate(const C& object, const pv_xml_schema* schema, bool deep) {
    return validate(
        object.getSchemaType(),
        [&object](pv_xml_dom_helper& h, pv_xml_element e) { return object.writeElement(h, e); }, schema, deep);
  }

  // validateShallow / validateDeep of an element class: writes the object into a scratch
  // element "MyName" of a private helper and checks it against `schemaType`; records nothing.
  static std::string validate(const std::string& schemaType,
                              const std::function<bool(pv_xml_dom_helper&, pv_xml_element)>& write,
                              const pv_xml_schema* schema, bool deep);
};

}  // namespace halvorn
