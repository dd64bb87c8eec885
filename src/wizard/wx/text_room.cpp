/*
 * Turns text, measured at a control's own font, into pixel sizes for labels, edits and choices.
 * textRoom wraps the words itself to count lines, then asks the toolkit how tall that many lines
 * are.
 */
#include "text_room.h"

#include <wx/arrstr.h>
#include <wx/dcclient.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace wizard {

wxSize textRoom(const wxWindow& control, const wxString& text, int wrapWidth) {
  wxClientDC dc(const_cast<wxWindow*>(&control));
  dc.SetFont(control.GetFont());
  const int space = dc.GetTextExtent(" ").x;
  int widest = 0;
  int lines = 0;
  for (const wxString& line : wxSplit(text, '\n', '\0')) {
    ++lines;
    int used = 0;
    for (const wxString& word : wxSplit(line, ' ', '\0')) {
      if (word.empty()) continue;
      const int wide = dc.GetTextExtent(word).x;
      // With a 5 pixel space and a wrapWidth of 100, words of 60 and 50 would need 115, so the
      // second starts line two and widest stays 60. The used > 0 test keeps a too wide first word
      // from opening an extra line.
      if (used > 0 && used + space + wide > wrapWidth) {
        ++lines;
        used = wide;
      } else {
        used += (used > 0 ? space : 0) + wide;
      }
      widest = std::max(widest, used);
    }
  }
  // The height of that many lines as the toolkit sets them, line spacing included.
  wxString sample = "Ag";
  for (int line = 1; line < lines; ++line) sample += "\nAg";
  return wxSize(widest, dc.GetMultiLineTextExtent(sample).y);
}

int editHeight(const wxWindow& edit) {
  constexpr int kFrame = 8;
  return std::max(edit.GetBestSize().y, edit.GetCharHeight() + kFrame);
}

// Gives 0 when the control is no wxTextCtrl or the value is empty, so callers must not take 0 as a
// usable width.
int editWidth(const wxWindow& edit, const wxString& value, int limit) {
  const auto* field = dynamic_cast<const wxTextCtrl*>(&edit);
  if (field == nullptr || value.empty()) return 0;
  // The text's own width, one character more for the caret at its end.
  const int text = edit.GetTextExtent(value + "0").x;
  return std::min(field->GetSizeFromTextSize(text).x, limit);
}

int editWidthLimit(const wxWindow& edit, int designed) {
  constexpr int kGrowth = 2;
  constexpr int kNumberDigits = 12;
  const auto* field = dynamic_cast<const wxTextCtrl*>(&edit);
  const int number = field == nullptr ? 0 : field->GetSizeFromTextSize(edit.GetTextExtent(wxString('0', kNumberDigits)).x).x;
  // A field designed 100 wide may grow to 200, or to 230 if twelve digits need that.
  return std::max(designed * kGrowth, number);
}

int choiceWidth(const wxWindow& choice, int limit) { return std::min(choice.GetBestSize().x, limit); }

}  // namespace wizard
