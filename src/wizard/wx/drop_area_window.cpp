#include "drop_area_window.h"

#include <unistd.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <string>

#include "native_dialog.h"

namespace wizard {

namespace {

std::string localHostName() {
  char name[256] = {};
  return ::gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
}

}  // namespace

// Hovering shows state 3; leaving shows state 1. The drop is taken as the text/uri-list the
// file manager gives, as its bytes, and read by DropArea::readDrop: wx's own list of file
// names drops every entry that is no file URI unseen (nobody could be told of it) and takes
// a file URI of another computer for the same path on this one. What the drop brought is
// handled once the drop has ended, so that the file manager never waits for the job or a box.
class DropAreaWindow::Target : public wxDropTarget {
 public:
  explicit Target(DropAreaWindow& window)
      : wxDropTarget(new wxCustomDataObject(wxDataFormat("text/uri-list"))), window_(window) {}

  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override {
    window_.area_.dragEnter(1);
    window_.refreshState();
    window_.dragStarted(dragSelectionOwner());
    return wxDropTarget::OnEnter(x, y, def);
  }
  void OnLeave() override { window_.dragEnded(); }
  wxDragResult OnData(wxCoord, wxCoord, wxDragResult def) override {
    window_.dragEnded();
    if (!GetData()) return wxDragNone;
    const auto* list = static_cast<const wxCustomDataObject*>(GetDataObject());
    const std::string uriList(static_cast<const char*>(list->GetData()), list->GetSize());
    DropArea::Drop drop = DropArea::readDrop(uriList, localHostName());
    if (!drop.file && drop.notice.empty()) return wxDragNone;
    // The file manager learns whether a file was taken; the rest waits for the main loop.
    const wxDragResult result = drop.file ? def : wxDragNone;
    if (window_.onDrop_) window_.CallAfter([onDrop = window_.onDrop_, drop = std::move(drop)] { onDrop(drop); });
    return result;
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
  sourceLook_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (dragSelectionOwner() != source_) dragEnded();
  });
}

void DropAreaWindow::dragStarted(unsigned long source) {
  source_ = source;
  if (source != 0) sourceLook_.Start(kSourceLookMs);
}

void DropAreaWindow::dragEnded() {
  sourceLook_.Stop();
  source_ = 0;
  area_.dragLeave();
  refreshState();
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
