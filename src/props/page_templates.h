#pragma once
// The dialog resources of the four processing-options pages (102 MS, 103 MS/MS, 104 peak
// picking, 105 time domain): child dialogs of 408 x 194 dialog units in "MS Shell Dlg" 8 point.

#include "atl_utils/dialog_template.h"

namespace raxoprops {

// The template of dialog `dialogId`, or null when the module has none.
const atlu::DialogTemplate* pageTemplate(int dialogId);

}  // namespace raxoprops
