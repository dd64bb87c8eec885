// Running median. Small windows are selected directly. Larger ones work on ranks: every point
// is given its place in one order of all the points (by value, NaN above every number, ties by
// index, a strict total order), the window is a bit set of those places, and the median is
// found by walking from the last one to its neighbours among the set bits. A step of the window
// inserts and erases one bit each and moves the median over a few set places, so after the one
// sort of the ranks (a radix sort, linear in the points) a point costs about as much as a few
// word scans, whatever the window's length. The median is the same element as the middle
// order statistic of the window under that order, so the values are the same doubles.
// When most points hold one value (a fine grid is mostly 0 between its peaks), those points
// take no rank: a window whose middle falls among them has that value, and where only they enter
// and leave the window the steps are skipped, so such an input costs little more than a pass.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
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

// Windows this small are cheaper to select directly than to rank.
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

// An unsigned key whose order is the order of the values: NaN (every NaN alike) above every
// number, -0 and +0 alike (equal values, told apart by their index).
uint64_t orderKey(double value)
{
  if (std::isnan(value)) return ~uint64_t(0);
  if (value == 0.0) value = 0.0;
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const uint64_t sign = uint64_t(1) << 63;
  return (bits & sign) != 0 ? ~bits : bits | sign;
}

// `step(from, to)` over [0, m) in pieces of kPollPoints, `poll` before each.
template <class Step>
void inPolledPieces(std::size_t m, const std::function<void()>& poll, Step step)
{
  for (std::size_t from = 0; from < m; from += kPollPoints) {
    if (poll) poll();
    step(from, std::min(m, from + kPollPoints));
  }
}

// Least-significant-digit radix passes over `items`, by the digits counted in `counts` (`bits` a
// digit, digit d at bit firstShift + d * bits of keyOf(item)): stable, and a digit on which every
// item agrees is skipped.
template <class Item, class Count, class KeyOf>
void radixPasses(std::vector<Item>& items, std::vector<Count>& counts, int digits, int bits, int firstShift,
                 KeyOf keyOf, const std::function<void()>& poll)
{
  const std::size_t m = items.size();
  const std::size_t buckets = std::size_t(1) << bits;
  std::vector<Item> next(m);
  for (int d = 0; d < digits; ++d) {
    Count* count = counts.data() + d * buckets;
    const int shift = firstShift + d * bits;
    if (count[(keyOf(items[0]) >> shift) & (buckets - 1)] == m) continue;
    Count start = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
      const Count c = count[b];
      count[b] = start;
      start += c;
    }
    inPolledPieces(m, poll, [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) next[count[(keyOf(items[i]) >> shift) & (buckets - 1)]++] = items[i];
    });
    items.swap(next);
  }
}

// The indices 0..m-1 in the order of (key, index): a least-significant-digit radix sort, stable,
// so equal keys keep their index order. Digits on which every key agrees are skipped.
template <typename Index>
void rankOrder(const std::vector<double>& in, std::vector<Index>& order, const std::function<void()>& poll)
{
  struct Keyed {
    uint64_t key;
    Index index;
  };
  const std::size_t m = in.size();
  const int kBits = 11;
  const int kDigits = (64 + kBits - 1) / kBits;
  const std::size_t kBuckets = std::size_t(1) << kBits;
  std::vector<Keyed> items(m);
  std::vector<Index> counts(kDigits * kBuckets, 0);
  inPolledPieces(m, poll, [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const uint64_t key = orderKey(in[i]);
      items[i] = Keyed{key, static_cast<Index>(i)};
      for (int d = 0; d < kDigits; ++d) ++counts[d * kBuckets + ((key >> (d * kBits)) & (kBuckets - 1))];
    }
  });
  radixPasses(items, counts, kDigits, kBits, 0, [](const Keyed& item) { return item.key; }, poll);
  order.resize(m);
  for (std::size_t r = 0; r < m; ++r) order[r] = items[r].index;
}

// rankOrder for fewer than 2^32 points, in about half the work: each point is one word, the upper
// half of its key above its index. A radix sort of the upper halves leaves (upper half, index)
// in order; each run of equal upper halves is then ordered by (lower half, index), mostly short
// runs, or runs of one value already in order.
void rankOrder(const std::vector<double>& in, std::vector<uint32_t>& order, const std::function<void()>& poll)
{
  const std::size_t m = in.size();
  const int kBits = 11;
  const int kDigits = 3;
  const std::size_t kBuckets = std::size_t(1) << kBits;
  std::vector<uint64_t> keys(m);
  std::vector<uint64_t> items(m);
  std::vector<uint32_t> counts(kDigits * kBuckets, 0);
  const uint64_t kUpper = ~uint64_t(0) << 32;
  const auto polled = [&](auto step) { inPolledPieces(m, poll, step); };
  polled([&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const uint64_t key = orderKey(in[i]);
      keys[i] = key;
      items[i] = (key & kUpper) | i;
      for (int d = 0; d < kDigits; ++d) ++counts[d * kBuckets + ((key >> (32 + d * kBits)) & (kBuckets - 1))];
    }
  });
  radixPasses(items, counts, kDigits, kBits, 32, [](uint64_t item) { return item; }, poll);
  order.resize(m);
  // Runs that begin in [from, to), each taken whole: `done` is where the last one ended.
  std::size_t done = 0;
  polled([&](std::size_t from, std::size_t to) {
    std::size_t r = std::max(from, done);
    while (r < to) {
      std::size_t e = r + 1;
      while (e < m && (items[e] & kUpper) == (items[r] & kUpper)) ++e;
      if (e - r > 1) {
        for (std::size_t j = r; j < e; ++j) {
          const uint64_t index = items[j] & ~kUpper;
          items[j] = (keys[index] << 32) | index;
        }
        if (!std::is_sorted(items.begin() + r, items.begin() + e)) std::sort(items.begin() + r, items.begin() + e);
      }
      for (std::size_t j = r; j < e; ++j) order[j] = static_cast<uint32_t>(items[j]);
      r = e;
    }
    done = r;
  });
}

// A set of ranks 0..m-1: one bit each, and a summary bit per word that has any set.
class RankSet {
public:
  explicit RankSet(std::size_t m) : m_words((m + 63) / 64, 0), m_summary((m_words.size() + 63) / 64, 0) {}

  void insert(std::size_t r)
  {
    m_words[r >> 6] |= uint64_t(1) << (r & 63);
    m_summary[r >> 12] |= uint64_t(1) << ((r >> 6) & 63);
  }

  void erase(std::size_t r)
  {
    uint64_t& word = m_words[r >> 6];
    word &= ~(uint64_t(1) << (r & 63));
    if (word == 0) m_summary[r >> 12] &= ~(uint64_t(1) << ((r >> 6) & 63));
  }

  // The smallest rank in the set at or above `from`; one must exist.
  std::size_t nextFrom(std::size_t from) const
  {
    std::size_t w = from >> 6;
    if (w < m_words.size()) {
      const uint64_t bits = m_words[w] & (~uint64_t(0) << (from & 63));
      if (bits != 0) return (w << 6) + static_cast<std::size_t>(__builtin_ctzll(bits));
    }
    ++w;
    std::size_t s = w >> 6;
    uint64_t summary = s < m_summary.size() ? m_summary[s] & (~uint64_t(0) << (w & 63)) : 0;
    while (summary == 0) summary = m_summary[++s];
    w = (s << 6) + static_cast<std::size_t>(__builtin_ctzll(summary));
    return (w << 6) + static_cast<std::size_t>(__builtin_ctzll(m_words[w]));
  }

  // The largest rank in the set below `before`; one must exist.
  std::size_t previousBelow(std::size_t before) const
  {
    std::size_t w = before >> 6;
    if (w < m_words.size()) {
      const uint64_t bits = m_words[w] & ((uint64_t(1) << (before & 63)) - 1);
      if (bits != 0) return (w << 6) + 63 - static_cast<std::size_t>(__builtin_clzll(bits));
    }
    std::size_t s = w >> 6;
    uint64_t summary = s < m_summary.size() ? m_summary[s] & ((uint64_t(1) << (w & 63)) - 1) : 0;
    while (summary == 0) summary = m_summary[--s];
    w = (s << 6) + 63 - static_cast<std::size_t>(__builtin_clzll(summary));
    return (w << 6) + 63 - static_cast<std::size_t>(__builtin_clzll(m_words[w]));
  }

private:
  std::vector<uint64_t> m_words;
  std::vector<uint64_t> m_summary;
};

// A value that most points may hold, bit for bit (a spectrum on a fine grid is mostly 0 between
// its peaks, or the level that stands for the points left out): the most frequent of
// kBulkSamples points spread over the input, when it is a number and at least 1/kBulkShare of
// them hold it; NaN when there is none. Which value is guessed changes the work only, never the
// medians.
const std::size_t kBulkSamples = 64;
const std::size_t kBulkShare = 8;

double bulkGuess(const std::vector<double>& in)
{
  const double none = std::numeric_limits<double>::quiet_NaN();
  const std::size_t m = in.size();
  if (m < kBulkSamples) return none;
  double samples[kBulkSamples];
  for (std::size_t j = 0; j < kBulkSamples; ++j) samples[j] = in[j * m / kBulkSamples];
  std::sort(samples, samples + kBulkSamples, [](double a, double b) { return orderKey(a) < orderKey(b); });
  double bulk = none;
  std::size_t best = 0;
  for (std::size_t j = 0; j < kBulkSamples;) {
    std::size_t e = j + 1;
    while (e < kBulkSamples && samples[e] == samples[j]) ++e;
    if (e - j > best) {
      best = e - j;
      bulk = samples[j];
    }
    j = e;
  }
  return best * kBulkShare < kBulkSamples ? none : bulk;
}

// The points of `in` that do not equal `bulk`, their values and their places in input order.
// False (and the lists unfinished) when a point equals `bulk` with other bits (-0 beside +0) or
// fewer than 1/kBulkShare of the points hold it.
template <typename Index>
bool besideBulk(const std::vector<double>& in, double bulk, std::vector<double>& values, std::vector<Index>& places,
                const std::function<void()>& poll)
{
  const std::size_t m = in.size();
  uint64_t bulkBits = 0;
  std::memcpy(&bulkBits, &bulk, sizeof bulkBits);
  bool otherBits = false;
  // Blocks of points that all hold the bulk value's bits are passed over whole.
  const std::size_t kBlock = 16;
  inPolledPieces(m, poll, [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to;) {
      if (i + kBlock <= to) {
        uint64_t differ = 0;
        for (std::size_t j = i; j < i + kBlock; ++j) {
          uint64_t bits = 0;
          std::memcpy(&bits, &in[j], sizeof bits);
          differ |= bits ^ bulkBits;
        }
        if (differ == 0) {
          i += kBlock;
          continue;
        }
      }
      for (const std::size_t end = std::min(to, i + kBlock); i < end; ++i) {
        const double value = in[i];
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        if (bits == bulkBits) continue;
        // The same value with other bits: -0 beside +0.
        if (value == bulk) {
          otherBits = true;
          continue;
        }
        values.push_back(value);
        places.push_back(static_cast<Index>(i));
      }
    }
  });
  return !otherBits && (m - values.size()) * kBulkShare >= m;
}

// Index: an unsigned type that holds every index of `in`.
//
// The points that hold the bulk value (bulkGuess, when besideBulk finds it held) take no rank:
// they stand between the points below it and those above it (or NaN) in the order, in a block,
// so a window whose middle falls in that block has that value as its median, and another has it
// at the same place among the window's ranked points once the block is counted. Past the ends'
// shrunk windows a window only moves, and its median stays, until a point outside the bulk
// enters or leaves it: the steps between are skipped. `out` is filled with the bulk value first.
template <typename Index>
void rankedRunningMedian(const std::vector<double>& in, std::size_t h, std::vector<double>& out,
                         const std::function<void()>& poll)
{
  const std::size_t m = in.size();
  double bulk = bulkGuess(in);
  std::vector<double> kept;
  std::vector<Index> places;
  if (!std::isnan(bulk) && !besideBulk(in, bulk, kept, places, poll)) {
    bulk = std::numeric_limits<double>::quiet_NaN();
    kept = std::vector<double>();
    places = std::vector<Index>();
  }
  const bool haveBulk = !std::isnan(bulk);
  resizePolled(out, m, poll, haveBulk ? bulk : 0.0);
  // The ranked points in input order.
  const std::vector<double>& ranked = haveBulk ? kept : in;
  const std::size_t count = ranked.size();
  std::vector<Index> order;
  if (count > 0) rankOrder(ranked, order, poll);
  std::vector<Index> rank(count);
  for (std::size_t r = 0; r < count; ++r) rank[order[r]] = static_cast<Index>(r);
  // One walk of the windows, compiled with and without a bulk value (`withBulk`), so that an
  // input without one does no work for it.
  const auto walk = [&](auto withBulk) {
    constexpr bool kWithBulk = decltype(withBulk)::value;
    RankSet set(count);
    // `below` counts the window's ranks under `position` (which need not be in the window).
    std::size_t position = 0;
    std::size_t below = 0;
    // The window of point i is [i - k, i + k], k = min(h, i, m - 1 - i); [lo, hi) is the part
    // of the input currently held, [rankedLo, rankedHi) its ranked points. `inBulk` and
    // `underBulk` count the window's points at the bulk value and below it.
    std::size_t lo = 0;
    std::size_t hi = 0;
    std::size_t rankedLo = 0;
    std::size_t rankedHi = 0;
    std::size_t inBulk = 0;
    std::size_t underBulk = 0;
    std::size_t nextPoll = 0;
    for (std::size_t i = 0; i < m;) {
      if (poll && i >= nextPoll) {
        poll();
        nextPoll = i - i % kPollPoints + kPollPoints;
      }
      const std::size_t k = std::min(h, std::min(i, m - 1 - i));
      const std::size_t wantLo = i - k;
      const std::size_t wantHi = i + k + 1;
      for (; hi < wantHi; ++hi) {
        if (kWithBulk) {
          const double value = in[hi];
          if (value == bulk) {
            ++inBulk;
            continue;
          }
          underBulk += value < bulk;
        }
        const std::size_t r = rank[rankedHi++];
        set.insert(r);
        if (r < position) ++below;
      }
      for (; lo < wantLo; ++lo) {
        if (kWithBulk) {
          const double value = in[lo];
          if (value == bulk) {
            --inBulk;
            continue;
          }
          underBulk -= value < bulk;
        }
        const std::size_t r = rank[rankedLo++];
        set.erase(r);
        if (r < position) --below;
      }
      // The median is the window's k-th point: in the bulk, or the `wanted`-th ranked one.
      const bool medianInBulk = kWithBulk && underBulk <= k && k < underBulk + inBulk;
      if (!medianInBulk) {
        const std::size_t wanted = kWithBulk && k >= underBulk ? k - inBulk : k;
        while (below > wanted) {
          position = set.previousBelow(position);
          --below;
        }
        for (;;) {
          const std::size_t next = set.nextFrom(position);
          if (below == wanted) {
            position = next;
            break;
          }
          ++below;
          position = next + 1;
        }
        out[i] = ranked[order[position]];
      }
      // The steps before the next point outside the bulk enters or leaves the whole window, or
      // it begins to shrink, move bulk in and bulk out: the same window, the same median.
      std::size_t until = i + 1;
      if (kWithBulk && k == h) {
        until = m - h;
        if (rankedHi < count) until = std::min<std::size_t>(until, places[rankedHi] - h);
        if (rankedLo < count) until = std::min<std::size_t>(until, places[rankedLo] + h + 1);
        if (until > i + 1) {
          if (!medianInBulk) std::fill(out.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                       out.begin() + static_cast<std::ptrdiff_t>(until), out[i]);
          hi += until - i - 1;
          lo += until - i - 1;
        } else {
          until = i + 1;
        }
      }
      i = until;
    }
  };
  if (haveBulk) {
    walk(std::true_type());
  } else {
    walk(std::false_type());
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
  if (2 * h + 1 <= kDirectWindow) {
    resizePolled(out, m, poll);
    directRunningMedian(in, h, out, poll);
    return;
  }
  if (m <= std::numeric_limits<uint32_t>::max()) {
    rankedRunningMedian<uint32_t>(in, h, out, poll);
  } else {
    rankedRunningMedian<std::size_t>(in, h, out, poll);
  }
}

}  // namespace math_xtra
