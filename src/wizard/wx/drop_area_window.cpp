#include "drop_area_window.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <vector>

#include "native_dialog.h"

namespace wizard {

// Hovering with exactly one file shows state 3; leaving shows state 1; a drop of one file is
// handed to the callback, any other count is ignored.
class DropAreaWindow::Target : public wxFileDropTarget {
 public:
  explicit Target(DropAreaWindow& window) : window_(window) {}

  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override {
    window_.area_.dragEnter(1);
    window_.refreshState();
    return wxFileDropTarget::OnEnter(x, y, def);
  }
  void OnLeave() override {
    window_.area_.dragLeave();
    window_.refreshState();
  }
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
    window_.area_.dragLeave();
    window_.refreshState();
    std::vector<std::string> files;
    for (const wxString& name : names) files.push_back(fileNameBytes(name));  // the name's own bytes, UTF-8 or not
    const std::optional<std::string> file = DropArea::droppedFile(files);
    if (!file || !window_.onDrop_) return false;
    window_.onDrop_(*file);
    return true;
  }

 private:
  DropAreaWindow& window_;
};

DropAreaWindow::DropAreaWindow(wxWindow* parent, DropArea& area, DropCallback onDrop)
    : wxWindow(parent, wxID_ANY), area_(area), onDrop_(std::move(onDrop)),
      font_(wxFontInfo(wxSize(0, 25)).Family(wxFONTFAMILY_SWISS).Bold().Italic().FaceName("Arial")) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetDropTarget(new Target(*this));
  Bind(wxEVT_PAINT, &DropAreaWindow::onPaint, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    Refresh();
    event.Skip();
  });
}

void DropAreaWindow::onPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize client = GetClientSize();
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
  dc.Clear();
  dc.SetFont(font_);
  dc.SetTextForeground(wxColour(DropArea::kTextRed, DropArea::kTextGreen, DropArea::kTextBlue));
  const wxString text = wxString(area_.text());
  const int lineHeight = dc.GetCharHeight();
  const int blockHeight = lineHeight * area_.lineCount();
  const int top = blockHeight < client.y ? (client.y - blockHeight) / 2 : 0;
  dc.DrawLabel(text, wxRect(0, top, client.x, blockHeight), wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP);
}

}  // namespace wizard
