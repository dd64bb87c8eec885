/*
 * Moves members between element objects and XML elements, and checks an object by writing it to a
 * scratch element first. Reader and writer both carry ok_ from call to call: once it is false,
 * later calls leave the document alone, so a member list needs no checks between its calls. The
 * reader still resets the members that come after a failure, so they end up absent rather than
 * stale.
 */
#include "xml/pv_xml_member_io.h"

#include "core/pv_errs.h"
#include "xml/pv_xml_schema.h"
#include "xml/pv_xml_text.h"

namespace halvorn {

// ---- reader ----

bool pv_xml_member_reader::present(const char* name) { return ok_ && h_.hasField(e_, name); }

void pv_xml_member_reader::attribute(const char* name, pv_xml_value<std::string>& member) {
  member.drop();
  if (!present(name)) return;
  // Stored before the helper is asked, unlike the numbers below: after a failed read the member
  // may be present although ok_ is false.
  member.set(h_.getFieldString(e_, name, false, ""));
  ok_ = h_.isValid();
}

void pv_xml_member_reader::attribute(const char* name, pv_xml_value<int32_t>& member) {
  member.drop();
  if (!present(name)) return;
  // After the drop, get() merely supplies the fallback argument. The result is stored once the
  // helper is still valid, so a text that is no int leaves the member absent.
  const int32_t value = h_.getFieldInt(e_, name, false, member.get());
  ok_ = h_.isValid();
  if (ok_) member.set(value);
}

void pv_xml_member_reader::attribute(const char* name, pv_xml_value<double>& member, const char*) {
  member.drop();
  if (!present(name)) return;
  const double value = h_.getFieldDouble(e_, name, false, member.get());
  ok_ = h_.isValid();
  if (ok_) member.set(value);
}

void pv_xml_member_reader::attribute(const char* name, pv_xml_value<bool>& member) {
  member.drop();
  if (!present(name)) return;
  member.set(pv_xml_text::isTrueText(h_.getFieldString(e_, name, false, "")));
  ok_ = h_.isValid();
}

void pv_xml_member_reader::attribute(const char* name, pv_xml_number_text& member) {
  member.drop();
  if (!present(name)) return;
  // Two scans tell the failures apart: "abc" fails both and just leaves the member absent, while
  // "1e400" fails the finite scan alone and goes on to the reporting read.
  const std::string text = h_.getFieldString(e_, name, false, "");
  double number = 0.0;
  if (!member.trySet(text) && pv_xml_text::scanDouble(text, number)) {
    // A number that is not finite is a bad value, not an absent one: the double read of the
    // field records 2053 and the read fails.
    h_.getFieldDouble(e_, name, false, 0.0);
  }
  ok_ = h_.isValid();
}

void pv_xml_member_reader::textChild(const char* name, pv_xml_value<std::string>& member) {
  member.drop();
  if (!ok_ || !h_.hasChildElement(e_, name, 0)) return;
  member.set(h_.getText(h_.getChildElement(e_, name, 0)));
  ok_ = h_.isValid();
}

void pv_xml_member_reader::intTextChild(const char* name, pv_xml_value<int32_t>& member) {
  member.drop();
  if (!ok_ || !h_.hasChildElement(e_, name, 0)) return;
  const pv_xml_element child = h_.getChildElement(e_, name, 0);
  // Taken before the text is read as a number, so that this step judges the lookup of the child
  // and not its text.
  ok_ = h_.isValid();
  if (ok_) member.set(h_.getIntText(child));
}

void pv_xml_member_reader::content(std::string& member) {
  member.clear();
  if (!ok_) return;
  member = h_.getText(e_);
  ok_ = h_.isValid();
}

void pv_xml_member_reader::textList(const char* name, std::vector<std::string>& member) {
  member.clear();
  if (!ok_) return;
  const pv_xml_child_cursor children = h_.getChildren(e_, name);
  // The loop does not stop at a bad item; the helper is asked once after the last one, so on
  // failure the list may already hold texts.
  for (int i = children.first(); !children.atEnd(i); children.next(i)) member.push_back(h_.getText(children.item(i)));
  ok_ = h_.isValid();
}

// ---- writer ----

void pv_xml_member_writer::setAttribute(const char* name, const std::string& text) {
  h_.setField(e_, name, text, true);
  ok_ = h_.isValid();
}

void pv_xml_member_writer::attribute(const char* name, const pv_xml_value<std::string>& member) {
  if (ok_ && member.have()) setAttribute(name, member.get());
}

void pv_xml_member_writer::attribute(const char* name, const pv_xml_value<int32_t>& member) {
  if (ok_ && member.have()) setAttribute(name, pv_xml_text::formatInt(member.get()));
}

void pv_xml_member_writer::attribute(const char* name, const pv_xml_value<double>& member, const char* format) {
  if (ok_ && member.have()) setAttribute(name, pv_xml_text::formatDouble(member.get(), format));
}

void pv_xml_member_writer::attribute(const char* name, const pv_xml_value<bool>& member) {
  if (ok_ && member.have()) setAttribute(name, member.get() ? "true" : "false");
}

void pv_xml_member_writer::attribute(const char* name, const pv_xml_number_text& member) {
  if (ok_ && member.have()) setAttribute(name, member.text());
}

void pv_xml_member_writer::textChild(const char* name, const pv_xml_value<std::string>& member) {
  if (!ok_ || !member.have()) return;
  const pv_xml_element child = h_.appendChildElement(e_, name);
  // A null child must not reach setText. It also counts as a failure below, even if the helper
  // still reports itself valid.
  if (!child.isNull()) h_.setText(child, member.get().c_str());
  ok_ = !child.isNull() && h_.isValid();
}

void pv_xml_member_writer::intTextChild(const char* name, const pv_xml_value<int32_t>& member) {
  if (!ok_ || !member.have()) return;
  const pv_xml_element child = h_.appendChildElement(e_, name);
  if (!child.isNull()) h_.setIntText(child, member.get());
  ok_ = !child.isNull() && h_.isValid();
}

void pv_xml_member_writer::content(const std::string& member) {
  if (!ok_) return;
  h_.setText(e_, member.c_str());
  ok_ = h_.isValid();
}

void pv_xml_member_writer::textList(const char* name, const std::vector<std::string>& member) {
  // The first failure ends the loop, and the children appended before it stay in the document.
  for (std::size_t i = 0; ok_ && i < member.size(); ++i) {
    const pv_xml_element child = h_.appendChildElement(e_, name);
    if (!child.isNull()) h_.setText(child, member[i].c_str());
    ok_ = !child.isNull() && h_.isValid();
  }
}

// ---- validation ----

std::string pv_xml_members::validate(const std::string& schemaType,
                                     const std::function<bool(pv_xml_dom_helper&, pv_xml_element)>& write,
                                     const pv_xml_schema* schema, bool deep) {
  // A list of its own keeps the errors of this trial write away from the object's list; the caller
  // learns of them through the returned text.
  pv_errs errs;
  pv_xml_dom_helper helper(&errs);
  const pv_xml_element scratch = helper.createDocumentNoNamespace("MyName", "");
  // The order matters: write must not be given a null element, and the helper is asked last
  // because write can leave errors behind.
  if (scratch.isNull() || !write(helper, scratch) || !helper.isValid()) {
    return "Cannot create xml-element of the type " + schemaType;
  }
  // Tested after the write, so a call without a schema still tells whether the object can be
  // written at all.
  if (schema == nullptr) return std::string();
  return deep ? schema->checkElementDeep(schemaType, helper, scratch)
              : schema->checkElementShallow(schemaType, helper, scratch);
}

}  // namespace halvorn
