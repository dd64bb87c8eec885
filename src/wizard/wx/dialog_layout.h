#pragma once
// Where a dialog model's controls go on the screen: the kind and designed place of each
// control by id, and the dialog's designed size. A model that places a control itself (a
// non-empty rectangle) wins over the layout. Controls with id 0 are fixed labels of the layout.

#include <string>
#include <vector>

#include "platform/ui/control_state.h"

namespace wizard {

enum class ControlKind {
  Label, Edit, Password, Button, DefaultButton, Check, Combo, Progress,
  // The further kinds of the preference pages (page_layout.h).
  Group,       // a group box around other controls
  ReadOnly,    // a read-only edit of one line
  LogText,     // a read-only edit of many lines
  RadioFirst,  // the first radio button of a group
  Radio,       // a further radio button of the group begun before it
  List,        // a list box of single selection
  MultiList,   // a list box of multiple selection
  Link,        // a hyperlink whose address is the model's text
};

struct ControlLayout {
  int id;
  ControlKind kind;
  plat::ui::Rect rect;
  const wchar_t* fixedText = L"";  // the text of a fixed label (id 0)
};

struct DialogLayout {
  int width = 0;
  int height = 0;
  std::vector<ControlLayout> controls;
};

// The layouts of the login (185), request progress (184), update (183), text entry (102) and
// result address (230) dialogs; null for any other template.
const DialogLayout* dialogLayout(int templateId);

}  // namespace wizard
