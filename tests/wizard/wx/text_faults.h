#pragma once
// What a person would find cut in one of the wizard's small dialogs: a label whose text,
// wrapped at the label's width as GTK wraps it, needs more lines than the label is high or has
// a word wider than the label; a button or check box narrower than its caption with its frame
// (textCutFaults); with those, textFaults finds a control reaching outside the dialog and two
// controls over each other (layout_faults.h). Each fault comes as one line naming the control.
// Needs a display.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>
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
