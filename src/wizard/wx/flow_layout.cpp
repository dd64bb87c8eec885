#include "flow_layout.h"

#include <algorithm>

namespace wizard {

plat::ui::FitResult flowLayout(const std::vector<plat::ui::Rect>& designed, const std::vector<plat::ui::FitNeed>& needs,
                               const std::vector<bool>& shown, int width) {
  plat::ui::FitResult result;
  result.places = designed;
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < designed.size(); ++i)
    if (shown[i]) order.push_back(i);
  if (order.empty()) {
    result.width = width;
    return result;
  }
  // The design's rows: down the dialog, a control whose place overlaps the row's joins it; each
  // row then left to right.
  std::sort(order.begin(), order.end(), [&designed](std::size_t a, std::size_t b) {
    return designed[a].y != designed[b].y ? designed[a].y < designed[b].y : designed[a].x < designed[b].x;
  });
  std::vector<int> rowOf(designed.size(), 0);
  int row = 0;
  int bottom = -1;
  for (const std::size_t i : order) {
    if (bottom >= 0 && designed[i].y >= bottom) ++row;
    bottom = designed[i].y >= bottom ? designed[i].y + designed[i].height : std::max(bottom, designed[i].y + designed[i].height);
    rowOf[i] = row;
  }
  std::stable_sort(order.begin(), order.end(), [&designed, &rowOf](std::size_t a, std::size_t b) {
    return rowOf[a] != rowOf[b] ? rowOf[a] < rowOf[b] : designed[a].x < designed[b].x;
  });
  int margin = designed[order.front()].x;
  int top = designed[order.front()].y;
  for (const std::size_t i : order) {
    margin = std::min(margin, designed[i].x);
    top = std::min(top, designed[i].y);
  }
  margin = std::max(margin, 0);
  const int inside = std::max(width - 2 * margin, 1);
  int y = top;            // the top of the line being filled
  int x = margin;         // where the next control of that line goes
  int lineHeight = 0;     // the height of the line being filled
  int currentRow = -1;
  int rowBottom = 0;      // the designed bottom of the design's row placed last
  int widest = 0;
  for (const std::size_t i : order) {
    const plat::ui::Rect& place = designed[i];
    if (rowOf[i] != currentRow) {
      // A row of its own in the design: below the last line, by the design's gap between rows.
      if (currentRow >= 0) {
        int rowTop = place.y;
        for (const std::size_t j : order)
          if (rowOf[j] == rowOf[i]) rowTop = std::min(rowTop, designed[j].y);
        y += lineHeight + std::max(rowTop - rowBottom, 4);
        x = margin;
        lineHeight = 0;
      }
      currentRow = rowOf[i];
      rowBottom = 0;
      for (const std::size_t j : order)
        if (rowOf[j] == currentRow) rowBottom = std::max(rowBottom, designed[j].y + designed[j].height);
    }
    // At most the width inside the margins, unless the control needs more (a check box's caption
    // at a large font on a small screen, which cannot wrap): the dialog then scrolls sideways.
    const int w = std::max(std::min(std::max(place.width, needs[i].width), inside), needs[i].width);
    const int h = std::max(place.height, needs[i].height);
    if (x > margin && x + w > margin + inside) {
      // No room left on this line: the row goes on below.
      y += lineHeight + margin / 2;
      x = margin;
      lineHeight = 0;
    }
    result.places[i] = plat::ui::Rect{x, y, w, h};
    x += w + margin;
    widest = std::max(widest, x - margin);
    lineHeight = std::max(lineHeight, h);
  }
  result.width = std::max(std::min(widest + margin, width), widest);
  result.height = y + lineHeight + top;
  return result;
}

}  // namespace wizard
