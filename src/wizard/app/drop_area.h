#pragma once
// The model of the main window's drop area: the application's drop-area state, the line of
// text shown for it, and what dragging and dropping files does to it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wizard {

class DropArea {
 public:
  static constexpr int32_t kReady = 1;
  static constexpr int32_t kProcessing = 2;
  static constexpr int32_t kHovering = 3;
  static constexpr int32_t kInitialising = 5;
  // The colour of the text, RGB(200, 0, 0).
  static constexpr uint8_t kTextRed = 200, kTextGreen = 0, kTextBlue = 0;

  int32_t state() const { return state_; }
  void setState(int32_t state) { state_ = state; }

  // The state's text (strings 172, 173, 174, 176); empty for any other state.
  std::wstring text() const;
  // Lines of the text block: 2 when the text holds a line feed after its first character.
  int lineCount() const;

  // Files dragged over the area: exactly one gives the hovering state.
  void dragEnter(std::size_t fileCount);
  void dragLeave();
  // The file to open when exactly one was dropped; nothing for any other count.
  static std::optional<std::string> droppedFile(const std::vector<std::string>& files);

 private:
  int32_t state_ = kInitialising;
};

// The status pane's text for a server request outside a job (`state` and `percent` as the
// request reports them): "Try to communicate with server" for 6, "Progress <percent>" for 1.
std::wstring serverProgressText(int32_t percent, int32_t state);

}  // namespace wizard
