#pragma once
// atlu::DialogValues: moves numbers between a page's dialog controls and the program, read
// and written in one number locale (the user's default, or the classic locale when that is not
// installed), and fills and queries drop-down lists whose items carry integer data.
//
// Readers trim blanks, tabs and line breaks, read the text to its end in the number locale and
// check the range of the target type. A text that does not convert throws PAL::AppError:
// 0x80040441 with message 0xC8010042 for a double, 0x80040443 with message 0xC8010044 for an
// integer, the text as typed being the argument. A list operation that fails throws _com_error
// (E_FAIL: the dialog model gives no system error code). Item data -1 is the list's error
// value, so an item carrying it counts as a failure.

#include <cstdint>
#include <locale>
#include <string>

#include "atl_utils/string_table.h"
#include "platform/ui/page_dialog.h"

namespace atlu {

class DialogValues {
 public:
  static constexpr int32_t kBadDouble = static_cast<int32_t>(0x80040441u);
  static constexpr int32_t kBadInteger = static_cast<int32_t>(0x80040443u);
  static constexpr uint32_t kBadDoubleMessage = 0xC8010042u;
  static constexpr uint32_t kBadIntegerMessage = 0xC8010044u;

  // `dialog` and `strings` must outlive the object.
  DialogValues(plat::ui::PageDialog& dialog, const StringTable& strings, const std::locale& numbers);

  // The user's default locale, or the classic one when the default is not installed.
  static std::locale userLocale();
  const std::locale& numberLocale() const { return numbers_; }

  std::wstring getText(int id) const;
  void setText(int id, const std::wstring& text);
  double getDouble(int id) const;
  int32_t getLong(int id) const;
  int16_t getShort(int id) const;
  void setDouble(int id, double value);
  void setLong(int id, int32_t value);

  int addComboItem(int id, int stringId, std::intptr_t data);
  int findComboItem(int id, std::intptr_t data) const;
  void selectComboItem(int id, int index);
  std::intptr_t selectedItemData(int id) const;

 private:
  int64_t readInteger(int id, int64_t low, int64_t high, int line) const;

  plat::ui::PageDialog& dialog_;
  const StringTable& strings_;
  std::locale numbers_;
};

}  // namespace atlu
