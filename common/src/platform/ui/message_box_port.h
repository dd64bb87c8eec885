#pragma once

#include <string>

namespace plat {
namespace ui {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };

// Answers of a message box: the button pressed.
enum MessageAnswer : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

// Shows a message box and waits for the user's answer. Implementations return one of the
// answers that the buttons offer; closing the box counts as Cancel, or No without Cancel.
class MessageBoxPort {
 public:
  virtual ~MessageBoxPort() = default;
  virtual int show(const std::wstring& text, const std::wstring& caption, MessageIcon icon,
                   MessageButtons buttons) = 0;
};

}  // namespace ui
}  // namespace plat
