#pragma once

#include <string>

#include "platform/ui/dialog_model.h"

namespace wizard {

// A one-line text entry (102): the caller sets caption, prompt and initial value and runs it;
// after OK `answer` holds the text. OK is enabled only while the text is not empty.
class TextEntryDialog : public plat::ui::DialogModel {
 public:
  static constexpr int kTemplateId = 102;
  static constexpr int kEdit = 1025;
  static constexpr int kPrompt = 1026;

  TextEntryDialog(const std::wstring& caption, const std::wstring& prompt, const std::wstring& initialValue);
  const std::wstring& answer() const { return answer_; }

 protected:
  void onInit() override;
  void onChange(int id) override;
  void onOk() override;

 private:
  std::wstring captionText_;
  std::wstring prompt_;
  std::wstring initialValue_;
  std::wstring answer_;
};

}  // namespace wizard
