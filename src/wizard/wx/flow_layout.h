#pragma once
// A dialog's controls laid out anew for a screen narrower than their designed arrangement
// needs (a large font on a small screen): the rows of the design (controls whose designed
// places overlap down the dialog) in their order, each control right of the one before with the
// design's margin between, and a row that does not fit in the width continued on a line below.
// Each control is as wide as it was designed or needs, at most the width inside the margins
// unless it needs more (the dialog then scrolls sideways), and as high as it was designed or
// needs. Hidden controls keep their designed places and take no
// room. The margins are the design's own (its leftmost and topmost shown control).

#include <vector>

#include "platform/ui/fit_layout.h"

namespace wizard {

plat::ui::FitResult flowLayout(const std::vector<plat::ui::Rect>& designed, const std::vector<plat::ui::FitNeed>& needs,
                               const std::vector<bool>& shown, int width);

}  // namespace wizard
