#pragma once
// What a person would find cut in one of the wizard's small dialogs: a label whose text,
// wrapped at the label's width as GTK wraps it, needs more lines than the label is high or has
// a word wider than the label; a button or check box narrower than its caption with its frame;
// a control reaching outside the dialog; two controls over each other. Each fault comes as one
// line naming the control. Needs a display.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>
#include <wx/window.h>

#include <string>
#include <vector>

namespace wiztest {

namespace textdetail {

// The room a button or check box takes beyond its caption's text (frame, padding, box).
constexpr int kCaptionFrame = 16;

inline std::string named(const wxWindow* window) {
  const wxRect r = window->GetRect();
  return wxString(window->GetClassInfo()->GetClassName()).utf8_string() + " \"" + window->GetLabel().utf8_string() +
         "\" at " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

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

inline std::vector<std::string> textFaults(const wxWindow& dialog) {
  using namespace textdetail;
  std::vector<const wxWindow*> shown;
  for (const wxWindow* child : dialog.GetChildren())
    if (child->IsShown() && !child->IsTopLevel()) shown.push_back(child);
  std::vector<std::string> faults;
  const wxRect area(wxPoint(0, 0), dialog.GetClientSize());
  for (const wxWindow* control : shown) {
    const wxRect place = control->GetRect();
    if (!area.Contains(place)) faults.push_back(named(control) + " reaches outside its dialog");
    const wxString text = control->GetLabel();
    if (dynamic_cast<const wxStaticText*>(control) != nullptr && !text.empty()) {
      bool wordTooWide = false;
      const int lines = wrappedLines(*control, text, place.width, wordTooWide);
      wxString sample = "Ag";
      for (int line = 1; line < lines; ++line) sample += "\nAg";
      wxClientDC dc(const_cast<wxWindow*>(control));
      dc.SetFont(control->GetFont());
      if (wordTooWide || dc.GetMultiLineTextExtent(sample).y > place.height)
        faults.push_back(named(control) + " is cut: it needs " + std::to_string(lines) + " lines");
    } else if (dynamic_cast<const wxButton*>(control) != nullptr || dynamic_cast<const wxCheckBox*>(control) != nullptr) {
      const int needed = control->GetTextExtent(wxStripMenuCodes(text)).x + kCaptionFrame;
      if (needed > place.width) faults.push_back(named(control) + " is cut: it needs " + std::to_string(needed));
    }
  }
  for (std::size_t a = 0; a < shown.size(); ++a)
    for (std::size_t b = a + 1; b < shown.size(); ++b)
      if (shown[a]->GetRect().Intersects(shown[b]->GetRect()))
        faults.push_back(named(shown[a]) + " and " + named(shown[b]) + " lie over each other");
  return faults;
}

}  // namespace wiztest
