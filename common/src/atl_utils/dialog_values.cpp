/*
 * Converts between control text and numbers in one locale, and fills and queries drop-down lists.
 * The getters share one path: the text is trimmed, parsed to its end and, for integers, checked
 * against the target's range, and a text that fails is thrown back untrimmed in the error. The
 * setters format with the same locale, so the getters understand the separators they write. A
 * search that finds nothing gives -1, while selecting or reading a selection that does not exist
 * throws.
 */
#include "atl_utils/dialog_values.h"

#include <sstream>

#include "pal/app_error.h"
#include "pal/message.h"
#include "platform/com/com_error.h"

namespace atlu {

namespace {

// The source named by the readers' application errors.
const char kSource[] = "atlu/dialog";
constexpr std::intptr_t kListError = -1;

std::wstring trimmed(const std::wstring& text) {
  const wchar_t* const blanks = L" \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::wstring::npos) return std::wstring();
  const size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// Reads all of `text` as a T in `numbers`; false when it does not convert or text is left.
template <class T>
bool readNumber(const std::wstring& text, const std::locale& numbers, T& value) {
  const std::wstring body = trimmed(text);
  if (body.empty()) return false;
  std::wistringstream in(body);
  in.imbue(numbers);
  in >> value;
  if (in.fail()) return false;
  // Extraction stops quietly at the first character that cannot belong to the number: "12;5"
  // yields 12 without failing, and the ";" still waiting here rejects it.
  return in.peek() == std::wistringstream::traits_type::eof();
}

[[noreturn]] void listFailure() { _com_issue_error(E_FAIL); }

}  // namespace

DialogValues::DialogValues(plat::ui::PageDialog& dialog, const StringTable& strings, const std::locale& numbers)
    : dialog_(dialog), strings_(strings), numbers_(numbers) {}

std::locale DialogValues::userLocale() {
  try {
    return std::locale("");
  } catch (const std::runtime_error&) {  // the user's locale is not installed
    return std::locale::classic();
  }
}

std::wstring DialogValues::getText(int id) const { return dialog_.text(id); }

void DialogValues::setText(int id, const std::wstring& text) { dialog_.setText(id, text); }

double DialogValues::getDouble(int id) const {
  const std::wstring text = getText(id);
  double value = 0;
  if (readNumber(text, numbers_, value)) return value;
  throw PAL::AppError(kBadDouble, PAL::Message(kBadDoubleMessage).arg(text), __LINE__, kSource);
}

int64_t DialogValues::readInteger(int id, int64_t low, int64_t high, int line) const {
  const std::wstring text = getText(id);
  long long value = 0;
  // Parsing into the wider type lets an oversized number be refused instead of cut down: 40000
  // converts, but exceeds 32767, so getShort throws.
  if (readNumber(text, numbers_, value) && value >= low && value <= high) return value;
  throw PAL::AppError(kBadInteger, PAL::Message(kBadIntegerMessage).arg(text), line, kSource);
}

int32_t DialogValues::getLong(int id) const {
  return static_cast<int32_t>(readInteger(id, INT32_MIN, INT32_MAX, __LINE__));
}

int16_t DialogValues::getShort(int id) const {
  return static_cast<int16_t>(readInteger(id, INT16_MIN, INT16_MAX, __LINE__));
}

void DialogValues::setDouble(int id, double value) {
  std::wostringstream out;
  out.imbue(numbers_);
  // Eight significant digits, not decimals: 1234.56789 is shown as 1234.5679, so reading the
  // control back can give a slightly different value.
  out.precision(8);
  out << value;
  setText(id, out.str());
}

void DialogValues::setLong(int id, int32_t value) {
  std::wostringstream out;
  out.imbue(numbers_);
  out << value;
  setText(id, out.str());
}

int DialogValues::addComboItem(int id, int stringId, std::intptr_t data) {
  return dialog_.addItem(id, strings_.text(stringId), data);
}

int DialogValues::findComboItem(int id, std::intptr_t data) const {
  const plat::ui::ControlState* list = dialog_.findControl(id);
  // A missing control and data that no item carries look the same to the caller.
  if (list == nullptr) return -1;
  for (size_t index = 0; index < list->items.size(); ++index) {
    const std::intptr_t itemData = list->items[index].data;
    // Checked before the match, so searching for -1 itself throws once such an item is met; items
    // after the first match are not examined.
    if (itemData == kListError) listFailure();
    if (itemData == data) return static_cast<int>(index);
  }
  return -1;
}

void DialogValues::selectComboItem(int id, int index) {
  plat::ui::ControlState& list = dialog_.control(id);
  // The -1 of an unsuccessful findComboItem ends here as an exception if passed on unchecked.
  if (index < 0 || index >= static_cast<int>(list.items.size())) listFailure();
  list.selection = index;
}

std::intptr_t DialogValues::selectedItemData(int id) const {
  const plat::ui::ControlState* list = dialog_.findControl(id);
  if (list == nullptr || list->selection < 0 || list->selection >= static_cast<int>(list->items.size())) {
    listFailure();
  }
  const std::intptr_t data = list->items[list->selection].data;
  if (data == kListError) listFailure();
  return data;
}

}  // namespace atlu
