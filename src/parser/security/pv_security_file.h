#pragma once

#include <sys/types.h>

#include <string>

#include "xml/pv_xml_element.h"

namespace halvorn {

class pv_xml_dom_helper;

// What the four security files and the session files share: one namespace with the prefix
// "mss", validated on every read against "../config/parvex_security_1_0.xsd".
namespace pv_security_file {

extern const char* const kNamespace;
// The mode of a new user, group, session or log file: they hold password digests and session
// ids, so only their owner may read them. A file that exists keeps its mode.
constexpr mode_t kPrivateFileMode = 0600;
// The namespace, a blank and the schema's path: written as xsi:schemaLocation and handed to
// the parser on every read.
extern const char* const kSchemaLocation;

// Creates the document `rootName` (given without prefix) with the shared root attributes and
// version "1"/"0"; the root, null on failure.
pv_xml_element createDocument(pv_xml_dom_helper& helper, const char* rootName);

// The text of the first child `name` of `element`; false, with 2055 recorded by the helper,
// when there is none or the helper is no longer valid.
bool readChildText(pv_xml_dom_helper& helper, pv_xml_element element, const char* name, std::string& text);
// Appends the child `name` holding `value`.
void appendTextChild(pv_xml_dom_helper& helper, pv_xml_element element, const char* name, const std::string& value);

}  // namespace pv_security_file
}  // namespace halvorn
