/*
 * Keeps a protocol as a tagged choice: type_ names the kind and the matching owned child holds its
 * data. Setters, copying and reading first reset everything to "null", then fill one child, so two
 * kinds are not held together. Reading and writing use type_ both as the tag and as the name of
 * the child element.
 */
#include "xml/pv_quant_protocol.h"

#include <memory>

#include "xml/pv_xml_dom_helper.h"
#include "xml/pv_xml_member_io.h"

namespace halvorn {
namespace {

// The order matters twice: readElement tries the kinds in this sequence, and the comparisons
// elsewhere use fixed positions, so index 2 must stay "multiplex".
const char* const kKinds[] = {"reporter", "precursor", "multiplex", "replicate", "average"};

}  // namespace

pv_quant_protocol::pv_quant_protocol(const pv_quant_protocol& other) : pv_xml_IValidatable() { copyFrom(&other); }

pv_quant_protocol& pv_quant_protocol::operator=(const pv_quant_protocol& other) {
  copyFrom(&other);
  return *this;
}

void pv_quant_protocol::copyFrom(const pv_quant_protocol* other) {
  // The self check must come before the reset, which would otherwise wipe the source.
  if (other == nullptr || other == this) return;
  defaultValues();
  type_ = other->type_;
  if (type_ == kKinds[0]) reporter_ = other->reporter_;
  else if (type_ == kKinds[1]) precursor_ = other->precursor_;
  else if (type_ == kKinds[2]) multiplex_ = other->multiplex_;
  else if (type_ == kKinds[3]) replicate_ = other->replicate_;
  else if (type_ == kKinds[4]) average_ = other->average_;
}

void pv_quant_protocol::defaultValues() {
  type_ = "null";
  reporter_.drop();
  precursor_.drop();
  multiplex_.drop();
  replicate_.drop();
  average_.drop();
}

std::string pv_quant_protocol::validateShallow(const pv_xml_schema* schema) const {
  return pv_xml_members::validate(*this, schema, false);
}

std::string pv_quant_protocol::validateDeep(const pv_xml_schema* schema) const {
  return pv_xml_members::validate(*this, schema, true);
}

template <class T>
void pv_quant_protocol::setKind(pv_xml_owned_child<T>& member, const T* value, const char* type) {
  // This test has to precede defaultValues, which would destroy the very object value points to
  // when it is the one held.
  if (value == member.get()) return;
  defaultValues();
  if (value == nullptr) return;
  member.set(value);
  // The tag is set after the copy. Going from a reporter to a precursor, type_ runs "reporter",
  // "null", "precursor".
  type_ = type;
}

void pv_quant_protocol::setReporter(const pv_quant_reporter* reporter) { setKind(reporter_, reporter, kKinds[0]); }
void pv_quant_protocol::setPrecursor(const pv_quant_precursor* precursor) {
  setKind(precursor_, precursor, kKinds[1]);
}
void pv_quant_protocol::setMultiplex(const pv_quant_multiplex* multiplex) {
  setKind(multiplex_, multiplex, kKinds[2]);
}
void pv_quant_protocol::setReplicate(const pv_quant_replicate* replicate) {
  setKind(replicate_, replicate, kKinds[3]);
}
void pv_quant_protocol::setAverage(const pv_quant_average* average) { setKind(average_, average, kKinds[4]); }

template <class T>
bool pv_quant_protocol::readKind(pv_xml_dom_helper& helper, pv_xml_element element, pv_xml_owned_child<T>& member) {
  // Index 0 takes the first child of this name; further ones are not read.
  const pv_xml_element child = helper.getChildElement(element, type_.c_str(), 0);
  if (!helper.isValid()) return false;
  std::unique_ptr<T> kind(new T);
  if (!kind->readElement(helper, child)) return false;
  // Ownership passes on only after a successful read, so a partly read object is destroyed here
  // and never reaches the member.
  member.adopt(std::move(kind));
  return helper.isValid();
}

bool pv_quant_protocol::readElement(pv_xml_dom_helper& helper, pv_xml_element element) {
  defaultValues();
  for (const char* kind : kKinds) {
    // With both "average" and "precursor" present, "precursor" wins whatever their order in the
    // document, because the loop follows kKinds.
    if (helper.countChildElements(element, kind) <= 0) continue;
    type_ = kind;
    if (type_ == kKinds[0]) return readKind(helper, element, reporter_);
    if (type_ == kKinds[1]) return readKind(helper, element, precursor_);
    if (type_ == kKinds[2]) return readKind(helper, element, multiplex_);
    if (type_ == kKinds[3]) return readKind(helper, element, replicate_);
    return readKind(helper, element, average_);
  }
  return helper.isValid();
}

bool pv_quant_protocol::writeElement(pv_xml_dom_helper& helper, pv_xml_element element) const {
  // The generic lambda serves each kind class. Its null check makes the write fail if type_ names
  // a kind whose child was never filled, as after a failed readKind.
  auto writeKind = [&](const auto* kind) {
    const pv_xml_element child = helper.appendChildElement(element, type_.c_str());
    return helper.isValid() && kind != nullptr && kind->writeElement(helper, child) && helper.isValid();
  };
  if (type_ == kKinds[0]) return writeKind(reporter_.get());
  if (type_ == kKinds[1]) return writeKind(precursor_.get());
  if (type_ == kKinds[2]) return writeKind(multiplex_.get());
  if (type_ == kKinds[3]) return writeKind(replicate_.get());
  if (type_ == kKinds[4]) return writeKind(average_.get());
  // Reading this back matches no entry of kKinds, so the type stays "null".
  helper.appendChildElement(element, "null");
  return helper.isValid();
}

}  // namespace halvorn
