/*
 * Decides whether names and other texts survive storage as XML, answering with null or a constant
 * phrase that the caller must not free. Login names get the stricter rules; task texts go through
 * the general check one by one until the first refusal.
 */
#include "security/pv_login_name.h"

#include "security/pv_security_task.h"
#include "xml/pv_xml_text.h"

namespace halvorn {

// The phrase below spells out 215, so changing the limit must stop the build until the text is
// changed too.
static_assert(kLongestLoginName == 215, "the refusal below names the longest name");

const char* loginNameRefusal(const std::string& name) {
  if (name.size() > kLongestLoginName) {
    return "names can be at most 215 bytes long (a user's sessions are named after the user)";
  }
  // Text that is no UTF-8 does not come back from the user file as the same bytes.
  if (!pv_xml_text::isUtf8Text(name)) return "names must be UTF-8 text";
  const std::u16string text = pv_xml_text::toUtf16(name);
  // Characters beyond U+FFFF arrive as surrogate pairs, which match none of these tests: U+1FFFE
  // is D83F DFFE and passes.
  for (const char16_t unit : text) {
    if (unit < 0x20 || unit == 0x7F) return "names cannot contain control characters (a tab, a line break, DEL)";
    if (unit == 0xFFFE || unit == 0xFFFF) return "names cannot contain the noncharacters U+FFFE and U+FFFF";
  }
  return nullptr;
}

const char* storedTextRefusal(const std::string& text) {
  const char* const control = "it holds a control character other than a tab, a line feed or a carriage return";
  // NUL is looked for ahead of the UTF-8 test, so it is reported as a control character.
  if (text.find('\0') != std::string::npos) return control;
  if (!pv_xml_text::isUtf8Text(text)) return "it is no UTF-8 text, and the store would not give back its bytes";
  for (const char16_t unit : pv_xml_text::toUtf16(text)) {
    if (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') return control;
    if (unit == 0xFFFE || unit == 0xFFFF) return "it holds the noncharacter U+FFFE or U+FFFF";
  }
  return nullptr;
}

const char* taskTextRefusal(const pv_security_task& task, std::string& what) {
  const std::string id = std::to_string(task.getID());
  const struct {
    const char* field;
    std::string text;
  } fields[] = {{"description", task.getDescription()},
                {"notes", task.getNotes()},
                {"constant name", task.getConstantName()}};
  for (const auto& field : fields) {
    if (const char* refusal = storedTextRefusal(field.text)) {
      // `what` is written only on a refusal, for example "task 12 notes"; otherwise it keeps its
      // old value.
      what = "task " + id + " " + field.field;
      return refusal;
    }
  }
  for (const std::string& value : task.getStringParams()) {
    if (const char* refusal = storedTextRefusal(value)) {
      what = "task " + id + " value";
      return refusal;
    }
  }
  return nullptr;
}

}  // namespace halvorn
