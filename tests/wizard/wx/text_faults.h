#pragma once
// What a person would find cut in one of the wizard's small dialogs: a label whose text,
// wrapped at the label's width as GTK wraps it, needs more lines than the label is high or has
// a word wider than the label; a button or check box narrower than its caption with its frame
// (textCutFaults); a one-line field narrower than its value (fieldValueFaults); with those,
// textFaults finds a control reaching outside the dialog and two controls over each other
// (layout_faults.h); screenFaults finds a window reaching outside the screen's work area. Each
// fault comes as one line naming the control.
// Needs a display.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <string>
#include <utility>
#include <vector>

#include "layout_faults.h"

namespace wiztest {

namespace textdetail {

// The room a button or check box takes beyond its caption's text (frame, padding, box).
constexpr int kCaptionFrame = 16;

// The lines `text` takes wrapped at `width` (line breaks kept), and whether a word is wider.
inline int wrappedLines(const wxWindow& window, const wxString& text, int width, bool& wordTooWide) {
  int lines = 0;
  wordTooWide = false;
  for (const wxString& line : wxSplit(text, '\n', '\0')) {
    ++lines;
    int used = 0;
    const int space = window.GetTextExtent(" ").x;
    for (const wxString& word : wxSplit(line, ' ', '\0')) {
      if (word.empty()) continue;
      const int wide = window.GetTextExtent(word).x;
      if (wide > width) wordTooWide = true;
      if (used > 0 && used + space + wide > width) {
        ++lines;
        used = wide;
      } else {
        used += (used > 0 ? space : 0) + wide;
      }
    }
  }
  return lines;
}

}  // namespace textdetail

// The labels, buttons and check boxes among `dialog`'s shown controls that cut their text.
inline std::vector<std::string> textCutFaults(const wxWindow& dialog) {
  using namespace textdetail;
  using testsupport::describe;
  std::vector<std::string> faults;
  for (const wxWindow* control : testsupport::shownControls(dialog)) {
    const wxRect place = control->GetRect();
    const wxString text = control->GetLabel();
    if (dynamic_cast<const wxStaticText*>(control) != nullptr && !text.empty()) {
      bool wordTooWide = false;
      const int lines = wrappedLines(*control, text, place.width, wordTooWide);
      wxString sample = "Ag";
      for (int line = 1; line < lines; ++line) sample += "\nAg";
      wxClientDC dc(const_cast<wxWindow*>(control));
      dc.SetFont(control->GetFont());
      if (wordTooWide || dc.GetMultiLineTextExtent(sample).y > place.height)
        faults.push_back(describe(control) + " is cut: it needs " + std::to_string(lines) + " lines");
    } else if (dynamic_cast<const wxButton*>(control) != nullptr || dynamic_cast<const wxCheckBox*>(control) != nullptr) {
      const int needed = control->GetTextExtent(wxStripMenuCodes(text)).x + kCaptionFrame;
      if (needed > place.width) faults.push_back(describe(control) + " is cut: it needs " + std::to_string(needed));
    }
  }
  return faults;
}

// The one-line fields among `parent`'s shown controls that cut their value: narrower than the
// value's text at the field's font with the frame and room GTK gives an entry around its text.
// A password field shows no text of its own and is not judged.
inline std::vector<std::string> fieldValueFaults(const wxWindow& parent) {
  std::vector<std::string> faults;
  for (const wxWindow* control : testsupport::shownControls(parent)) {
    const auto* field = dynamic_cast<const wxTextCtrl*>(control);
    if (field == nullptr || field->IsMultiLine() || field->HasFlag(wxTE_PASSWORD) || field->GetValue().empty()) continue;
    const int needed = field->GetSizeFromTextSize(field->GetTextExtent(field->GetValue()).x).x;
    if (needed > field->GetSize().x)
      faults.push_back(testsupport::describe(control) + " cuts its value: it needs " + std::to_string(needed));
  }
  return faults;
}

// A fault line when the top-level window `window` (its frame included) reaches outside the
// work area of its screen, and one for each of its shown controls that reaches outside it.
inline std::vector<std::string> screenFaults(const wxTopLevelWindow& window) {
  std::vector<std::string> faults;
  const int index = wxDisplay::GetFromWindow(&window);
  const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
  const wxRect at = window.GetScreenRect();
  if (!area.Contains(at))
    faults.push_back("the window at " + std::to_string(at.x) + "," + std::to_string(at.y) + " " + std::to_string(at.width) +
                     "x" + std::to_string(at.height) + " reaches outside the work area " + std::to_string(area.width) +
                     "x" + std::to_string(area.height));
  testsupport::addOutsideFaults(window, testsupport::shownControls(window), faults);
  return faults;
}

// Every fault a person would see in the small dialog: texts cut, controls outside it or over
// each other.
inline std::vector<std::string> textFaults(const wxWindow& dialog) {
  const std::vector<const wxWindow*> shown = testsupport::shownControls(dialog);
  std::vector<std::string> faults;
  testsupport::addOutsideFaults(dialog, shown, faults);
  for (std::string& fault : textCutFaults(dialog)) faults.push_back(std::move(fault));
  testsupport::addOverlapFaults(shown, faults);
  return faults;
}

}  // namespace wiztest
