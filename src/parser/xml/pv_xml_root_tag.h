#pragma once

#include <string>

namespace halvorn {

// The XML library's writer lists an element's attributes sorted by name; the library's
// files carry their root attributes in a fixed order instead: "xmlns:xsi", then the schema
// location ("xsi:..."), then the namespace declaration ("xmlns" or "xmlns:prefix"), then
// the others ("majorVersion", "minorVersion") as written. Returns `text` with the root
// element's start tag so ordered; a text without a readable start tag is returned as it is.
std::string orderRootAttributes(const std::string& text);

}  // namespace halvorn
