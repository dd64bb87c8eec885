// Shows one of the wizard's windows on the display named by DISPLAY, takes a screenshot of it
// once it has been painted and saves it as PNG: `window_shot main FILE.png`.

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>

#include <cstdio>
#include <string>

#include "drop_area.h"
#include "main_frame.h"

namespace {

int gResult = 1;

bool saveScreenshot(wxWindow& window, const wxString& file) {
  window.Update();
  const wxRect rect = window.GetScreenRect();
  wxBitmap shot(rect.width, rect.height, 24);
  wxMemoryDC memory(shot);
  wxScreenDC screen;
  const bool copied = memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
  memory.SelectObject(wxNullBitmap);
  return copied && shot.ConvertToImage().SaveFile(file, wxBITMAP_TYPE_PNG);
}

class ShotApp : public wxApp {
 public:
  bool OnInit() override {
    if (argc != 3) return false;
    wxInitAllImageHandlers();
    file_ = argv[2];
    area_.setState(wizard::DropArea::kReady);
    frame_ = new wizard::MainFrame(area_, nullptr, nullptr);
    frame_->SetSize(wxSize(480, 320));
    frame_->Show();
    // Shoot after the drop area's first paint has been handled.
    frame_->dropArea().Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
      event.Skip();
      if (!painted_) CallAfter([this] { shoot(); });
      painted_ = true;
    });
    return true;
  }

 private:
  void shoot() {
    gResult = saveScreenshot(*frame_, file_) ? 0 : 1;
    frame_->Destroy();
  }

  wizard::DropArea area_;
  wizard::MainFrame* frame_ = nullptr;
  wxString file_;
  bool painted_ = false;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(ShotApp);

int main(int argc, char** argv) {
  const int run = wxEntry(argc, argv);
  return run != 0 ? run : gResult;
}
