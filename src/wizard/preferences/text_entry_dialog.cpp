#include "preferences/text_entry_dialog.h"

namespace wizard {

TextEntryDialog::TextEntryDialog(const std::wstring& caption, const std::wstring& prompt,
                                 const std::wstring& initialValue)
    : DialogModel(kTemplateId), captionText_(caption), prompt_(prompt), initialValue_(initialValue) {
  // Named before it is opened: where no one can answer, the question names the dialog unopened.
  setCaption(captionText_);
}

void TextEntryDialog::onInit() {
  setText(kPrompt, prompt_);
  setText(kEdit, initialValue_);
  setCaption(captionText_);
  enable(plat::ui::kIdOk, !initialValue_.empty());
  setFocus(kEdit);  // typing goes into the field at once
}

void TextEntryDialog::onChange(int id) {
  if (id == kEdit) enable(plat::ui::kIdOk, !text(kEdit).empty());
}

void TextEntryDialog::onOk() {
  if (!isEnabled(plat::ui::kIdOk)) return;
  answer_ = text(kEdit);
  endDialog(plat::ui::kResultOk);
}

}  // namespace wizard
