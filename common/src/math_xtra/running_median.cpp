// Running median in O(m log L): the window is kept as two ordered halves (the lower half
// holds the middle element), so each step inserts and erases in logarithmic time instead
// of re-selecting the window. Elements are (value, index) pairs, so equal values stay
// distinct and the one leaving the window is found exactly.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "math_xtra/math_xtra.h"
#include "pal/assert_failure.h"
#include "pal/source_location.h"

namespace math_xtra {

namespace {

using Item = std::pair<double, std::size_t>;

// A strict total order: NaN sorts above every number, ties by index.
struct ItemLess {
  bool operator()(const Item& a, const Item& b) const
  {
    const bool aNan = std::isnan(a.first);
    const bool bNan = std::isnan(b.first);
    if (aNan != bNan) return bNan;
    if (!aNan && a.first != b.first) return a.first < b.first;
    return a.second < b.second;
  }
};

class MedianWindow {
public:
  void insert(const Item& item)
  {
    const bool aboveLow = !m_low.empty() && ItemLess()(*m_low.rbegin(), item);
    const bool aboveHigh = m_low.empty() && !m_high.empty() && ItemLess()(*m_high.begin(), item);
    if (aboveLow || aboveHigh) {
      m_high.insert(item);
    } else {
      m_low.insert(item);
    }
  }

  void erase(const Item& item)
  {
    if (m_low.erase(item) == 0) m_high.erase(item);
  }

  // The middle order statistic of an odd-sized window.
  double middle()
  {
    while (m_low.size() > m_high.size() + 1) {
      auto last = std::prev(m_low.end());
      m_high.insert(*last);
      m_low.erase(last);
    }
    while (m_low.size() < m_high.size() + 1) {
      auto first = m_high.begin();
      m_low.insert(*first);
      m_high.erase(first);
    }
    return m_low.rbegin()->first;
  }

private:
  std::multiset<Item, ItemLess> m_low;
  std::multiset<Item, ItemLess> m_high;
};

// Windows this small are cheaper to select directly than to keep ordered.
const std::size_t kDirectWindow = 7;

void directRunningMedian(const std::vector<double>& in, std::size_t h, std::vector<double>& out,
                         const std::function<void()>& poll)
{
  const std::size_t m = in.size();
  Item window[kDirectWindow];
  for (std::size_t i = 0; i < m; ++i) {
    if (poll && i % kPollPoints == 0) poll();
    const std::size_t k = std::min(h, std::min(i, m - 1 - i));
    const std::size_t size = 2 * k + 1;
    for (std::size_t j = 0; j < size; ++j) window[j] = Item(in[i - k + j], i - k + j);
    std::nth_element(window, window + k, window + size, ItemLess());
    out[i] = window[k].first;
  }
}

}  // namespace

void runningMedian(const std::vector<double>& in, uint32_t filterLength, std::vector<double>& out,
                   const std::function<void()>& poll)
{
  if (filterLength < 2) throw PAL::AssertFailure(L"filt_len too small", PAL_HERE);
  out.clear();
  const std::size_t m = in.size();
  if (m == 0) return;
  const std::size_t length = std::min<std::size_t>(filterLength, m);
  const std::size_t h = (length - 1) / 2;
  resizePolled(out, m, poll);
  if (2 * h + 1 <= kDirectWindow) {
    directRunningMedian(in, h, out, poll);
    return;
  }

  // The window of point i is [i - k, i + k], k = min(h, i, m - 1 - i); [lo, hi) is the part
  // of the input currently held.
  MedianWindow window;
  std::size_t lo = 0;
  std::size_t hi = 0;
  for (std::size_t i = 0; i < m; ++i) {
    if (poll && i % kPollPoints == 0) poll();
    const std::size_t k = std::min(h, std::min(i, m - 1 - i));
    const std::size_t wantLo = i - k;
    const std::size_t wantHi = i + k + 1;
    for (; hi < wantHi; ++hi) window.insert(Item(in[hi], hi));
    for (; lo < wantLo; ++lo) window.erase(Item(in[lo], lo));
    out[i] = window.middle();
  }
}

}  // namespace math_xtra
