/*
 * Decides whether one task allows a value, and converts the task to and from text and XML. type_
 * steers it: the checks, the add methods, setParams and the XML functions choose among the three
 * parameter sets by it. The type therefore has to be set before parameters are added, an order
 * that readSecurityTask follows. Small helpers group the types, so that checking, reading and
 * writing class them alike.
 */
#include "security/pv_security_task.h"

#include "security/pv_login_name.h"

#include <cmath>
#include <locale>
#include <sstream>

#include "security/pv_security_file.h"
#include "xml/pv_xml_dom_helper.h"
#include "xml/pv_xml_text.h"

namespace halvorn {

namespace {

int32_t textToLong(const std::string& text) {
  int32_t value = 0;
  return pv_xml_text::scanInt(text, value) ? value : 0;
}

double textToDouble(const std::string& text) {
  double value = 0;
  return pv_xml_text::scanDouble(text, value) ? value : 0.0;
}

// Tokens separated by runs of commas and blanks.
std::vector<std::string> splitList(const std::string& text) {
  // For "12, 7,,x" the tokens are "12", "7" and "x": start skips a run of separators and end stops
  // at the next one. A token has at least one character, so the loop moves forward. A tab is no
  // separator.
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(", ", at);
    if (start == std::string::npos) break;
    std::size_t end = text.find_first_of(", ", start);
    if (end == std::string::npos) end = text.size();
    tokens.push_back(text.substr(start, end - start));
    at = end;
  }
  return tokens;
}

// Relies on the numbers 1 to 3 of the three types standing together in paramType, as
// isSingleDouble relies on 5 to 7; renumbering the enumerators would break both.
bool isSingleLong(pv_security_task::paramType type) {
  return type >= pv_security_task::TYPE_LONG_EQUAL && type <= pv_security_task::TYPE_LONG_MIN;
}

// The two group types behave as lists of user ids: membership decides, and adding keeps what is
// there.
bool isLongList(pv_security_task::paramType type) {
  return type == pv_security_task::TYPE_LONG_LIST || type == pv_security_task::TYPE_GROUP_USERS ||
         type == pv_security_task::TYPE_GROUPS_USERS;
}

bool isSingleDouble(pv_security_task::paramType type) {
  return type >= pv_security_task::TYPE_DOUBLE_EQUAL && type <= pv_security_task::TYPE_DOUBLE_MIN;
}

}  // namespace

pv_security_task::pv_security_task() = default;

pv_security_task::pv_security_task(const pv_security_task& other) = default;

pv_security_task& pv_security_task::operator=(const pv_security_task& other) = default;

pv_security_task::~pv_security_task() = default;

bool pv_security_task::isPermitted() const { return type_ == TYPE_BOOL; }

bool pv_security_task::isPermitted_long(int32_t value) const {
  if (isLongList(type_)) return longParams_.count(value) > 0;
  // A bounded task without a bound refuses the value instead of treating it as unlimited.
  if (!isSingleLong(type_) || longParams_.empty()) return false;
  // Single-value types normally hold one entry. After a type change from a list the set may hold
  // several, and the smallest is taken: {5, 9} turned into TYPE_LONG_MAX allows up to 5.
  const int32_t bound = *longParams_.begin();
  if (type_ == TYPE_LONG_EQUAL) return value == bound;
  if (type_ == TYPE_LONG_MAX) return value <= bound;
  return value >= bound;
}

bool pv_security_task::isPermitted_double(double value) const {
  if (type_ == TYPE_DOUBLE_LIST) return doubleParams_.count(value) > 0;
  if (!isSingleDouble(type_) || doubleParams_.empty() || std::isnan(value)) return false;
  const double bound = *doubleParams_.begin();
  // Compared exactly, with no tolerance: a bound of 0.3 refuses the result of 0.1 + 0.2, which is
  // slightly larger in double precision.
  if (type_ == TYPE_DOUBLE_EQUAL) return value == bound;
  if (type_ == TYPE_DOUBLE_MAX) return value <= bound;
  return value >= bound;
}

bool pv_security_task::isPermitted_string(std::string value) const {
  if (type_ != TYPE_STRING && type_ != TYPE_STRING_LIST) return false;
  return stringParams_.count(value) > 0;
}

bool pv_security_task::addLongParam(int32_t value) {
  // Clearing first keeps a single bound: 5 and then 8 leave 8 for TYPE_LONG_MAX, but both for
  // TYPE_LONG_LIST. A repeated list value is absorbed by the set and still returns true.
  if (isSingleLong(type_)) longParams_.clear();
  else if (!isLongList(type_)) return false;
  longParams_.insert(value);
  return true;
}

bool pv_security_task::addDoubleParam(double value) {
  if (isSingleDouble(type_)) doubleParams_.clear();
  else if (type_ != TYPE_DOUBLE_LIST) return false;
  doubleParams_.insert(value);
  return true;
}

bool pv_security_task::addStringParam(std::string value) {
  if (type_ == TYPE_STRING) stringParams_.clear();
  else if (type_ != TYPE_STRING_LIST) return false;
  stringParams_.insert(std::move(value));
  return true;
}

void pv_security_task::clearParams() {
  longParams_.clear();
  doubleParams_.clear();
  stringParams_.clear();
}

// The set gives ascending order without duplicates, so the front is the smallest value, the one
// that longToPass looks at when tasks are merged.
std::vector<int32_t> pv_security_task::getLongParams() const { return {longParams_.begin(), longParams_.end()}; }

std::vector<double> pv_security_task::getDoubleParams() const {
  return {doubleParams_.begin(), doubleParams_.end()};
}

std::vector<std::string> pv_security_task::getStringParams() const {
  return {stringParams_.begin(), stringParams_.end()};
}

std::string pv_security_task::getAllParamsAsString() const {
  std::ostringstream text;
  // The classic locale keeps digits ungrouped and the decimal point a dot. A global locale that
  // groups thousands could print 1000 as "1,000", which would read like two list entries.
  text.imbue(std::locale::classic());
  const char* separator = "";
  for (int32_t value : longParams_) {
    text << separator << value;
    separator = ", ";
  }
  for (double value : doubleParams_) {
    text << separator << value;
    separator = ", ";
  }
  for (const std::string& value : stringParams_) {
    text << separator << value;
    separator = ", ";
  }
  return text.str();
}

void pv_security_task::setParams(std::string text) {
  // List types add to what is there, so old values would otherwise remain. TYPE_BOOL and the two
  // group types match no branch below and end up without parameters.
  clearParams();
  if (isSingleLong(type_)) {
    addLongParam(textToLong(text));
  } else if (isSingleDouble(type_)) {
    addDoubleParam(textToDouble(text));
  } else if (type_ == TYPE_STRING) {
    addStringParam(text);
  } else if (type_ == TYPE_LONG_LIST) {
    for (const std::string& token : splitList(text)) addLongParam(textToLong(token));
  } else if (type_ == TYPE_DOUBLE_LIST) {
    for (const std::string& token : splitList(text)) addDoubleParam(textToDouble(token));
  } else if (type_ == TYPE_STRING_LIST) {
    // A blank splits here as well: "my db" becomes the two entries "my" and "db", while
    // TYPE_STRING above keeps it whole.
    for (const std::string& token : splitList(text)) addStringParam(token);
  }
}

namespace {

// The text of the index-th "mss:value" child, or nothing when there is none.
bool valueText(pv_xml_dom_helper& helper, pv_xml_element values, int index, std::string& text) {
  if (!helper.hasChildElement(values, "mss:value", index)) return false;
  text = helper.getText(helper.getChildElement(values, "mss:value", index));
  return true;
}

void readValues(pv_xml_dom_helper& helper, pv_xml_element values, pv_security_task& task) {
  // TYPE_BOOL matches none of the branches: its "true" element is written but not read back.
  const pv_security_task::paramType type = task.getType();
  std::string text;
  if (isSingleLong(type)) {
    task.addLongParam(valueText(helper, values, 0, text) ? textToLong(text) : 0);
  } else if (isSingleDouble(type)) {
    task.addDoubleParam(valueText(helper, values, 0, text) ? textToDouble(text) : 0.0);
  } else if (type == pv_security_task::TYPE_STRING) {
    task.addStringParam(valueText(helper, values, 0, text) ? text : std::string());
  } else if (isLongList(type) || type == pv_security_task::TYPE_DOUBLE_LIST ||
             type == pv_security_task::TYPE_STRING_LIST) {
    const int count = helper.countChildElements(values, "mss:value");
    for (int i = 0; i < count && valueText(helper, values, i, text); ++i) {
      if (isLongList(type)) task.addLongParam(textToLong(text));
      else if (type == pv_security_task::TYPE_DOUBLE_LIST) task.addDoubleParam(textToDouble(text));
      else task.addStringParam(text);
    }
  }
}

}  // namespace

bool readSecurityTask(pv_xml_dom_helper& helper, pv_xml_element element, pv_security_task& task) {
  // Each child is required; the helper records 2055 for a missing one.
  std::string text;
  // `text` is shared by the calls below, so a result has to be stored before the next call. An
  // early return leaves the task partly filled, and the caller must discard it.
  auto child = [&](const char* name) { return pv_security_file::readChildText(helper, element, name, text); };
  if (!child("mss:task_id")) return false;
  task.setID(textToLong(text));
  if (!child("mss:short_desc")) return false;
  task.setDescription(text);
  if (!child("mss:long_desc")) return false;
  task.setNotes(text);
  if (!child("mss:task_name")) return false;
  task.setConstantName(text);
  if (!child("mss:type")) return false;
  // paramType has a fixed int32_t base, so a number outside the enumerators is kept as it stands;
  // such a type fits none of the checks and permits nothing. The type must be in place before
  // readValues, which chooses the add method by it.
  task.setType(static_cast<pv_security_task::paramType>(textToLong(text)));
  // The caller's task may bring parameters with it, and list types would add to them.
  task.clearParams();
  const pv_xml_element values = helper.getChildElement(element, "mss:values_array", 0);
  if (values.isNull() || !helper.isValid()) return false;
  readValues(helper, values, task);
  return helper.isValid();
}

bool writeSecurityTask(pv_xml_dom_helper& helper, pv_xml_element element, const pv_security_task& task) {
  // A text that would not come back as given (it would be written as U+FFFD) fails the write:
  // nothing is saved in place of what was given.
  std::string what;
  // Tested before the first append, so this function adds no child for a refused task.
  if (taskTextRefusal(task, what) != nullptr) return false;
  helper.setIntText(helper.appendChildElement(element, "mss:task_id"), task.getID());
  helper.setText(helper.appendChildElement(element, "mss:short_desc"), task.getDescription().c_str());
  helper.setText(helper.appendChildElement(element, "mss:long_desc"), task.getNotes().c_str());
  helper.setText(helper.appendChildElement(element, "mss:task_name"), task.getConstantName().c_str());
  helper.setIntText(helper.appendChildElement(element, "mss:type"), task.getType());
  const pv_xml_element values = helper.appendChildElement(element, "mss:values_array");
  if (!helper.isValid()) return false;
  const pv_security_task::paramType type = task.getType();
  if (type == pv_security_task::TYPE_BOOL) {
    helper.setText(helper.appendChildElement(values, "mss:value"), "true");
  } else if (isSingleLong(type) || isLongList(type)) {
    // Group types are written like lists, so the member ids that the task holds at this moment are
    // stored with it.
    for (int32_t value : task.getLongParams()) helper.setIntText(helper.appendChildElement(values, "mss:value"), value);
  } else if (isSingleDouble(type) || type == pv_security_task::TYPE_DOUBLE_LIST) {
    for (double value : task.getDoubleParams()) {
      helper.setText(helper.appendChildElement(values, "mss:value"), pv_xml_text::formatDouble(value, "%f").c_str());
    }
  } else if (type == pv_security_task::TYPE_STRING || type == pv_security_task::TYPE_STRING_LIST) {
    for (const std::string& value : task.getStringParams()) {
      helper.setText(helper.appendChildElement(values, "mss:value"), value.c_str());
    }
  }
  return helper.isValid();
}

}  // namespace halvorn
