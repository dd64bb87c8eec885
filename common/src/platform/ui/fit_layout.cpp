/*
 * Stretches a designed layout until every control with a designed length has the room it needs.
 * Horizontal and vertical are solved apart by the same routine: fitLayout splits the rectangles
 * into spans, fitAxis moves the edges of one axis, and the results are joined again by index.
 */
#include "platform/ui/fit_layout.h"

#include <algorithm>
#include <stdexcept>

namespace plat {
namespace ui {

namespace {

struct Span {
  int start;
  int end;
  int need;
};

// The stretched position of every edge of `spans` along one axis running from 0 to `extent`;
// the stretched spans are written back into `spans`, the stretched extent is returned.
int fitAxis(std::vector<Span>& spans, int extent) {
  // The dialog's own borders count as edges, so the margins beside the controls are kept too.
  std::vector<int> edges{0, extent};
  for (const Span& span : spans) {
    edges.push_back(span.start);
    edges.push_back(span.end);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  const auto indexOf = [&edges](int edge) {
    return static_cast<std::size_t>(std::lower_bound(edges.begin(), edges.end(), edge) - edges.begin());
  };
  // The spans that end at each edge.
  std::vector<std::vector<const Span*>> ending(edges.size());
  for (const Span& span : spans) {
    // A span without length has a single edge for both its ends, so its need cannot be met by
    // moving them apart and is left out.
    if (span.end > span.start) ending[indexOf(span.end)].push_back(&span);
  }
  std::vector<int> moved(edges.size());
  moved[0] = edges[0];
  for (std::size_t i = 1; i < edges.size(); ++i) {
    // Edges 0, 10, 60, 100 and a span 10 to 60 that needs 70 move to 0, 10, 80, 120: the third
    // edge is max(60, 10 + 70), and the last keeps its gap of 40. A span's start sorts before its
    // end, so its moved value is already final here.
    moved[i] = moved[i - 1] + (edges[i] - edges[i - 1]);
    for (const Span* span : ending[i]) moved[i] = std::max(moved[i], moved[indexOf(span->start)] + span->need);
  }
  for (Span& span : spans) {
    span.start = moved[indexOf(span.start)];
    span.end = moved[indexOf(span.end)];
  }
  // Looked up instead of taking the last edge, because a control may reach beyond the designed
  // extent.
  return moved[indexOf(extent)];
}

}  // namespace

FitResult fitLayout(const std::vector<Rect>& places, const std::vector<FitNeed>& needs, int width, int height) {
  if (places.size() != needs.size()) throw std::invalid_argument("fitLayout: one need per place");
  std::vector<Span> across;
  std::vector<Span> down;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const Rect& place = places[i];
    across.push_back({place.x, place.x + place.width, needs[i].width});
    down.push_back({place.y, place.y + place.height, needs[i].height});
  }
  FitResult result;
  result.width = fitAxis(across, width);
  result.height = fitAxis(down, height);
  for (std::size_t i = 0; i < places.size(); ++i) {
    result.places.push_back(
        {across[i].start, down[i].start, across[i].end - across[i].start, down[i].end - down[i].start});
  }
  return result;
}

}  // namespace ui
}  // namespace plat
