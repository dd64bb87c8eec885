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
  // What a drop brings, read from the text/uri-list a file manager gives (one URI a line,
  // lines ended by CR LF, "#" lines comments): the file to search when it names exactly one
  // local file ("file://" with no host, "localhost" or `localHost`, or "file:" and the path,
  // its percent-escapes decoded into the path's bytes, UTF-8 or not), or the notice that tells
  // the user why nothing is searched, with what was dropped as a person reads it (several
  // items, an address that is no local file, one on another computer, one that is no valid
  // file address). `refused` lists each item not searched, with its reason, for the log: the
  // first kDroppedNamesLogged, and then a line with how many more there were. Only those first
  // items are decoded; the rest of a drop is only counted, so a drop costs what is shown of it.
  struct Drop {
    std::optional<std::string> file;
    std::wstring notice;
    std::vector<std::wstring> refused;
  };
  static constexpr std::size_t kDroppedNamesLogged = 100;
  static Drop readDrop(const std::string& uriList, const std::string& localHost);

 private:
  int32_t state_ = kInitialising;
};

// The status pane's text for a server request outside a job (`state` and `percent` as the
// request reports them): "Try to communicate with server" for 6, "Progress <percent>" for 1.
std::wstring serverProgressText(int32_t percent, int32_t state);

}  // namespace wizard
