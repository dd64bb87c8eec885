#pragma once

namespace wizard {

// Opens the preferences sheet at one page (its dialog-resource number), with all pages or, when
// `alone`, that page only; true when the user ended it with OK.
class PreferenceSheetPort {
 public:
  virtual ~PreferenceSheetPort() = default;
  virtual bool open(int page, bool alone) = 0;
};

}  // namespace wizard
