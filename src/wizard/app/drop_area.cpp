#include "app/drop_area.h"

#include "app/wizard_text.h"

namespace wizard {

std::wstring DropArea::text() const {
  switch (state_) {
    case kReady: return wizardString(172);
    case kProcessing: return wizardString(173);
    case kHovering: return wizardString(174);
    case kInitialising: return wizardString(176);
    default: return std::wstring();
  }
}

int DropArea::lineCount() const {
  const std::wstring shown = text();
  return shown.find(L'\n', 1) == std::wstring::npos ? 1 : 2;
}

void DropArea::dragEnter(std::size_t fileCount) {
  if (fileCount == 1) state_ = kHovering;
}

void DropArea::dragLeave() { state_ = kReady; }

std::optional<std::string> DropArea::droppedFile(const std::vector<std::string>& files) {
  if (files.size() != 1) return std::nullopt;
  return files.front();
}

std::wstring serverProgressText(int32_t percent, int32_t state) {
  if (state == 6) return L"Try to communicate with server";
  if (state == 1) return fillPlaceholders(L"Progress %d", {std::to_wstring(percent)});
  return std::wstring();
}

}  // namespace wizard
