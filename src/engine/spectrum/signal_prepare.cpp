// Loading a spectrum into the signal for peak fitting: axis model, extension past the last
// point, baseline, noise level, filter window, target ranges and normalisation.
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>

#include "eng/cancel_flag.h"
#include "eng/finite_mean.h"
#include "eng/grid_ceiling.h"
#include "eng/proc_opts.h"
#include "eng/signal.h"
#include "eng/signal_kernels.h"
#include "eng/spectrum.h"
#include "eng/task_cancelled_exception.h"
#include "math_xtra/math_xtra.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/log_event.h"

namespace raxoeng {

namespace {

const char* const kSource = "signal";

[[noreturn]] void fail(const wchar_t* text, int32_t line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

void log(const EventSocketPtr& socket, int32_t level, const PAL::Message& message)
{
  PAL::sendLog(socket, level, message);
}

// Coefficients of the axis fits.
const std::size_t kAxisCoeffs = signal_kernels::kAxisSumCoeffs;

static_assert(sizeof(SpectrumPoint) == 2 * sizeof(double), "points are m/z and intensity pairs");

// The axis polynomial cannot model the points (deviation in m/z).
[[noreturn]] void axisFailure(double deviation, int32_t line)
{
  throw PAL::AppError(int32_t(0x80040827), PAL::Message(0xC8020027).arg(deviation, 8, 'g'), line, kSource);
}

[[noreturn]] void intensityFailure(double largest, double noise, int32_t line)
{
  throw PAL::AppError(Signal::kIntensityHresult,
                      PAL::Message(Signal::kIntensityMessageId).arg(largest, 8, 'g').arg(noise, 8, 'g'), line,
                      kSource);
}

// Intensities whose largest magnitude lies within 2^-kScaleBound .. 2^kScaleBound are fitted as
// they are (their squares summed over any grid stay finite and normal); others are scaled by
// 2^-e, e the binary exponent of the largest.
const int kScaleBound = 400;

int intensityScaleExponent(double largest)
{
  if (!(largest > 0.0)) return 0;
  const int exponent = std::ilogb(largest);
  return exponent > kScaleBound || exponent < -kScaleBound ? exponent : 0;
}

// The largest normalised intensity the fit takes over a signal of `points` points: the sum
// of the squares of all of them stays below the largest double, with room to spare.
double maxNormalisedIntensity(uint32_t points)
{
  return std::sqrt(std::numeric_limits<double>::max() / (64.0 * points));
}

// A last intensity up to this many noise levels above its baseline is noise, and the
// extension continues it; one further above is signal, which the extension does not invent.
const double kPlateauNoiseLevels = 3.0;

// The positive root-mean-square values of min(count, 11) segments of values[0..count), in
// segment order: the noise level is their median.
std::vector<double> positiveSegmentRms(const double* values, std::size_t count)
{
  const std::size_t segments = std::min<std::size_t>(count, 11);
  std::vector<double> noise;
  noise.reserve(segments);
  for (std::size_t k = 1; k <= segments; ++k) {
    const std::size_t from = (count * (k - 1)) / segments;
    const std::size_t to = (count * k) / segments;
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += values[i] * values[i];
    const double rms = to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
    if (rms > 0.0) noise.push_back(rms);
  }
  return noise;
}

// The running median of `values` over windows of `length`, as the floor under them. The running
// median's windows shrink towards the ends, down to the end point itself: a spectrum that begins
// or ends inside a peak (a profile stored without its floor starts at the foot of its first
// peak) would stand on that peak, and the peak be taken away with it. Where the median of a
// shrunk window stands above that of the whole window nearest to the end by more than that
// window's spread allows (kEndSpreads median absolute deviations), it is a peak's, and the floor
// there is the whole window's. A spectrum that begins or ends on its floor keeps the medians of
// its shrunk windows.
const double kEndSpreads = 5.0;

void runningFloorMedian(const std::vector<double>& values, std::size_t length, std::vector<double>& out,
                        const std::function<void()>& poll)
{
  math_xtra::runningMedian(values, static_cast<uint32_t>(length), out, poll);
  const std::size_t m = out.size();
  if (m == 0) return;
  const std::size_t half = (std::min(length, m) - 1) / 2;
  if (half == 0) return;
  // The whole window [from, from + 2 half] and its median `held`: the ends' medians above
  // held + kEndSpreads x its median absolute deviation are held there.
  const auto holdEnd = [&](std::size_t from, std::size_t first, std::size_t last, double held) {
    std::vector<double> deviations;
    deviations.reserve(2 * half + 1);
    for (std::size_t i = from; i <= from + 2 * half; ++i) deviations.push_back(std::fabs(values[i] - held));
    const double limit = held + kEndSpreads * math_xtra::median(deviations);
    for (std::size_t i = first; i < last; ++i) {
      if (out[i] > limit) out[i] = held;
    }
  };
  holdEnd(0, 0, half, out[half]);
  holdEnd(m - 1 - 2 * half, m - half, m, out[m - 1 - half]);
}

// Whether some window of the running median of `values` over `length` (the windows of
// math_xtra::runningMedian, shrunk at the ends) holds more values above 0 (or not a number)
// than half its points.
bool someWindowMostlyAboveZero(const std::vector<double>& values, std::size_t length,
                               const std::function<void()>& poll)
{
  const std::size_t m = values.size();
  if (m == 0) return false;
  const std::size_t h = (std::min(length, m) - 1) / 2;
  std::size_t lo = 0;
  std::size_t hi = 0;
  std::size_t above = 0;
  for (std::size_t i = 0; i < m; ++i) {
    if (poll && i % math_xtra::kPollPoints == 0) poll();
    const std::size_t k = std::min(h, std::min(i, m - 1 - i));
    for (; hi < i + k + 1; ++hi) above += !(values[hi] <= 0.0);
    for (; lo < i - k; ++lo) above -= !(values[lo] <= 0.0);
    if (above > k) return true;
  }
  return false;
}

// The values [0, count) with those at 0 (the points a profile stored without its floor left
// out) at `leftOut`, the level that stands for them.
std::vector<double> withLeftOutLevel(const double* values, std::size_t count, double leftOut)
{
  std::vector<double> result(values, values + count);
  for (double& value : result) {
    if (value == 0.0) value = leftOut;
  }
  return result;
}

// What one pass over the points finds: whether they ascend with finite intensities (usable),
// whether two neighbours share an m/z, and the least and largest intensity (over usable points).
struct PointBounds {
  bool usable = true;
  bool duplicates = false;
  double minIntensity = 0.0;
  double maxIntensity = 0.0;
};

// The bounds of the n points (n >= 1), in independent lanes so that the pass runs at the speed of
// its reads. The least and largest of finite values do not depend on the order they are taken in
// (but for the sign of a zero, which no caller reads).
PointBounds pointBounds(const SpectrumPoint* points, std::size_t n)
{
  PointBounds bounds;
  double low = points[0].intensity;
  double high = points[0].intensity;
  bool finite = std::isfinite(points[0].intensity);
  bool descending = false;
  bool repeats = false;
  for (std::size_t j = 1; j < n; ++j) {
    const double x = points[j].mz;
    const double before = points[j - 1].mz;
    const double y = points[j].intensity;
    descending |= x < before;
    repeats |= x == before;
    finite &= std::isfinite(y);
    low = y < low ? y : low;
    high = y > high ? y : high;
  }
  bounds.usable = finite && !descending;
  bounds.duplicates = repeats;
  bounds.minIntensity = low;
  bounds.maxIntensity = high;
  return bounds;
}

// The intensities of the points into `out` (emptied first), written once each rather than
// zeroed and then written; `poll` is read between pieces of kPieceValues values.
void copyIntensities(const SpectrumPoints& points, std::vector<double>& out, const std::function<void()>& poll)
{
  const std::size_t kPieceValues = std::size_t(1) << 16;
  const std::size_t n = points.size();
  out.clear();
  out.reserve(n);
  for (std::size_t from = 0; from < n; from += kPieceValues) {
    if (poll) poll();
    const std::size_t to = std::min(n, from + kPieceValues);
    for (std::size_t j = from; j < to; ++j) out.push_back(points[j].intensity);
  }
}

// Extension points past the n measured points at most: the signal never exceeds 2n + this.
const uint32_t kMaxExtensionPoints = 4096;

// Blocks of points in which the carpet of stray ions is counted: kCarpetBlockPoints at first,
// doubled until the median block counts kCarpetIons ions, while kCarpetBlocks blocks remain.
const std::size_t kCarpetBlockPoints = 64;
const double kCarpetIons = 4.0;
const std::size_t kCarpetBlocks = 16;
// The longest block a carpet is counted on: a few isotope envelopes wide. Longer blocks hold an
// envelope each, and their median counts the envelopes' ions, not a carpet's.
const std::size_t kCarpetLongestBlock = 1024;

// Blocks on each side of a block whose counts, with its own, give the carpet where that block lies.
const std::size_t kCarpetNeighbours = 7;

// The carpet of stray ions under small counts, in counts a point: the median over blocks of
// points of the counts each block holds, over its length. Envelopes fill a minority of the blocks
// and move the median little, however many ions they hold; a carpet sparser than a few ions a
// block is measured on longer blocks rather than taken for none. `counts` holds the counts (one
// count is `perCount`) of the points [0, measured) that lie in `ranges` (all of them without
// ranges; on a grid finer than the sampling, `perCount` counts the grid points per sample too). Where even the longest blocks (kCarpetLongestBlock, and kCarpetBlocks of them at
// least) count none at their median, no carpet is measured: 0 (the counts are envelopes alone,
// whose ions blocks of many envelopes would take for a carpet), and `local` is left empty.
// Otherwise `local` gets the carpet at each of the points [0, measured): a carpet need not be even
// along m/z (dense at low m/z and thinning out above, a hump of chemical noise), and where the
// median of a block and its kCarpetNeighbours on each side counts more than the whole spectrum's,
// that is the carpet there; elsewhere the whole spectrum's median stands (a stretch without
// stray ions is not taken for one where a peak of a single ion is unlikely).
double countCarpetOf(const std::vector<double>& counts, double perCount, std::size_t measured,
                     const std::vector<std::pair<uint32_t, uint32_t>>& ranges, std::vector<double>& local)
{
  local.clear();
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // [begin, end)
  if (ranges.empty()) {
    spans.emplace_back(0, measured);
  } else {
    for (const auto& range : ranges) {
      const std::size_t end = std::min<std::size_t>(measured, static_cast<std::size_t>(range.second) + 1);
      if (range.first < end) spans.emplace_back(range.first, end);
    }
  }
  std::size_t points = 0;
  for (const auto& span : spans) points += span.second - span.first;
  if (points == 0 || !(perCount > 0.0)) return 0.0;
  double carpet = 0.0;
  std::size_t chosen = 0;
  std::vector<double> sums;
  std::vector<std::size_t> begins;
  const auto blocksOf = [&](std::size_t length) {
    sums.clear();
    begins.clear();
    for (const auto& span : spans) {
      for (std::size_t begin = span.first; begin + length <= span.second; begin += length) {
        double sum = 0.0;
        for (std::size_t i = begin; i < begin + length; ++i) sum += counts[i];
        sums.push_back(sum / perCount);
        begins.push_back(begin);
      }
    }
  };
  for (std::size_t length = kCarpetBlockPoints; length <= std::min(points, kCarpetLongestBlock); length *= 2) {
    blocksOf(length);
    if (sums.size() < kCarpetBlocks) break;
    std::vector<double> sorted = sums;
    carpet = math_xtra::median(sorted) / static_cast<double>(length);
    chosen = length;
    if (carpet * static_cast<double>(length) >= kCarpetIons) break;
  }
  if (!(carpet > 0.0)) return 0.0;
  blocksOf(chosen);
  local.assign(measured, carpet * perCount);
  const std::size_t blocks = sums.size();
  const std::size_t window = std::min(blocks, 2 * kCarpetNeighbours + 1);
  std::vector<double> near;
  std::size_t spanAt = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    // A window of the same length at the ends too: shifted inwards.
    const std::size_t first = std::min(b > kCarpetNeighbours ? b - kCarpetNeighbours : 0, blocks - window);
    near.assign(sums.begin() + static_cast<std::ptrdiff_t>(first),
                sums.begin() + static_cast<std::ptrdiff_t>(first + window));
    const double here = std::max(carpet, math_xtra::median(near) / static_cast<double>(chosen)) * perCount;
    // The block's points, and after the last block of a span the points that fill no block.
    std::size_t end = begins[b] + chosen;
    while (spanAt < spans.size() && spans[spanAt].second <= begins[b]) ++spanAt;
    const bool lastOfSpan = b + 1 == blocks || begins[b + 1] >= spans[spanAt].second;
    if (lastOfSpan) end = spans[spanAt].second;
    for (std::size_t i = begins[b]; i < end; ++i) local[i] = here;
  }
  return carpet * perCount;
}

std::wstring joinValues(const std::vector<double>& values)
{
  std::wostringstream text;
  text.imbue(std::locale::classic());
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text << L", ";
    text << finiteOrClamped(values[i]);
  }
  return text.str();
}

}  // namespace

bool Signal::extendAxis(std::size_t n, double sigmaMax, const GridCeiling& ceiling)
{
  m_num_pts = static_cast<uint32_t>(n);
  axisChanged();
  m_first_mz = mzAt(0.0);
  m_last_mz = mzAt(static_cast<double>(n - 1));
  // The last index the extension may reach (n - 1 + n + kMaxExtensionPoints).
  const double bound = 2.0 * static_cast<double>(n) - 1.0 + kMaxExtensionPoints;
  // The extension is sized from the m/z axis: check it before anything is sized from it. An
  // envelope of more isotope terms than the ceiling has points is bounded before it is counted.
  const bool envelopeFits = m_last_mz * kLambdaPerMass <= static_cast<double>(ceiling.points());
  double extendedEnd = bound;
  try {
    if (envelopeFits) extendedEnd = std::min(peakRangeEnd(m_last_mz, 1, sigmaMax, false), bound);
  } catch (const PAL::AppError& e) {
    if (e.hresult() != int32_t(0x80040827)) throw;
    return false;
  }
  if (std::isnan(extendedEnd)) return false;
  ceiling.count(0.0, extendedEnd, m_first_mz, m_last_mz, m_last_mz - mzAt(static_cast<double>(n) - 2.0));
  uint32_t extendedLast = static_cast<uint32_t>(bound);
  if (extendedEnd < bound) {
    uint32_t rangeFirst = 0;
    peakRange(m_last_mz, 1, sigmaMax, rangeFirst, extendedLast, false);
  }
  if (extendedLast == 4294967295u) fail(L"m_num_pts < m_orig_num_pts", __LINE__);
  m_num_pts = extendedLast + 1;
  invalidateEdges();
  m_last_mz = mzAt(static_cast<double>(m_num_pts) - 1.0);
  if (m_num_pts < m_orig_num_pts) fail(L"m_num_pts < m_orig_num_pts", __LINE__);
  // The axis must rise over the whole extended signal.
  const double* mz = pointMz();
  // In stretches between the polls (at every multiple of 65536), each judged whole: a stretch
  // that fails ends the check before the next poll, as a check point by point would.
  for (uint32_t from = 1; from < m_num_pts;) {
    if (m_prepareCancel && (from & 0xFFFFu) == 0) m_prepareCancel();
    const uint32_t to = static_cast<uint32_t>(std::min<uint64_t>(m_num_pts, uint64_t{from | 0xFFFFu} + 1));
    if (!signal_kernels::risingAndFinite(mz, from, to)) return false;
    from = to;
  }
  return true;
}

void Signal::fitAxis(const Spectrum& spectrum, double sigmaMax, const GridCeiling& ceiling, const EventSocketPtr& socket)
{
  const SpectrumPoints& points = spectrum.points();
  const std::size_t n = points.size();
  const double* mzs = &points[0].mz;
  double sumS[9] = {};
  double sumT[5] = {};
  double sumU[5] = {};
  signal_kernels::axisPowerSums(mzs, 2, n, sumS, sumT, sumU);
  // Axis model: square-root and linear degree-4 fits, and their first two coefficients.
  std::vector<double> rootModel;
  std::vector<double> linearModel;
  const std::vector<double> S(std::begin(sumS), std::end(sumS));
  const std::vector<double> T(std::begin(sumT), std::end(sumT));
  const std::vector<double> U(std::begin(sumU), std::end(sumU));
  math_xtra::polyFitFromMoments(S, T, kAxisCoeffs, rootModel);
  math_xtra::polyFitFromMoments(S, U, kAxisCoeffs, linearModel);
  if (m_prepareCancel) m_prepareCancel();
  double residuals[4] = {};
  signal_kernels::axisResidualSums(mzs, 2, n, rootModel.data(), linearModel.data(), residuals);
  double a = residuals[0], b = residuals[1], c = residuals[2], d = residuals[3];
  a = std::sqrt(a / n);
  b = std::sqrt(b / n);
  c = std::sqrt(c / n);
  d = std::sqrt(d / n);
  // A deviation that is no number (m/z values whose powers leave the finite range, as 1e308
  // does) names the largest m/z instead: the message never shows nan or inf.
  const auto axisFails = [&](double deviation, int32_t line) {
    axisFailure(std::isfinite(deviation) ? deviation : points[n - 1].mz, line);
  };
  log(socket, PAL::LogEvent::kDebug1,
      PAL::Message(0x4C030022).arg(a, 8, 'g').arg(b, 8, 'g').arg(c, 8, 'g').arg(d, 8, 'g').arg(spectrum.format()));
  if (c > d) {
    if (!(b <= 0.1)) axisFails(b, __LINE__);
    m_axis_coeffs = linearModel;
    m_sqrt_axis = false;
  } else {
    if (!(a <= 0.1)) axisFails(a, __LINE__);
    m_axis_coeffs = rootModel;
    m_sqrt_axis = true;
  }

  // A degree-4 axis that cannot be carried over the extension (it turns back or cannot be
  // inverted there: a fit to few points, extrapolated far past them) is replaced by the straight
  // line fitted to the same points.
  if (m_prepareCancel) m_prepareCancel();
  if (!extendAxis(n, sigmaMax, ceiling)) {
    std::vector<double> line;
    math_xtra::polyFitFromMoments(S, m_sqrt_axis ? T : U, 2, line);
    line.resize(kAxisCoeffs, 0.0);
    double lineResiduals[4] = {};
    signal_kernels::axisResidualSums(mzs, 2, n, line.data(), line.data(), lineResiduals);
    const double deviation = std::sqrt(lineResiduals[m_sqrt_axis ? 0 : 1] / n);
    if (!(deviation <= 0.1)) axisFails(deviation, __LINE__);
    m_axis_coeffs = line;
    if (!extendAxis(n, sigmaMax, ceiling)) axisFails(deviation, __LINE__);
  }
}

void Signal::runningFloor(std::size_t length, double leftOut, const std::function<void()>& poll)
{
  m_floor_level.clear();
  std::vector<double> floor;
  if (leftOut > 0.0) {
    // The floor stands under the points kept; where points were left out, the signal of 0 stands
    // on none.
    runningFloorMedian(withLeftOutLevel(m_full.data(), m_full.size(), leftOut), length, floor, poll);
    for (std::size_t i = 0; i < floor.size(); ++i) {
      if (m_full[i] == 0.0) floor[i] = 0.0;
    }
  } else {
    // A median above 0 needs more than half of its window above 0 (or not a number). Where no
    // window has that, the floor is 0 or below throughout and is not kept: nothing to compute.
    if (!someWindowMostlyAboveZero(m_full, length, poll)) return;
    runningFloorMedian(m_full, length, floor, poll);
  }
  if (std::any_of(floor.begin(), floor.end(), [](double value) { return value > 0.0; })) m_floor_level.swap(floor);
}

void Signal::normaliseFloor(std::size_t measured, double scaledSd, uint32_t windowFirst, uint32_t windowLast)
{
  if (m_floor_level.empty()) return;
  // The extension past the last point stands on no floor but what it repeats of the last point.
  const double last = m_floor_level.back();
  const double extended = m_full.size() > measured ? std::max(0.0, std::min(last, m_full[measured])) : 0.0;
  m_floor_level.resize(m_num_pts, extended);
  // A negative floor (points below 0) lifts nothing: the fit is measured against 0 there.
  for (double& value : m_floor_level) value = std::max(0.0, value / scaledSd);
  // Outside the kept ranges the signal is 0, and so is its floor.
  if (m_ranges.empty()) {
    std::fill(m_floor_level.begin(), m_floor_level.begin() + windowFirst, 0.0);
    std::fill(m_floor_level.begin() + windowLast + 1, m_floor_level.end(), 0.0);
    return;
  }
  std::size_t next = 0;
  for (const Range& range : m_ranges) {
    std::fill(m_floor_level.begin() + static_cast<std::ptrdiff_t>(next), m_floor_level.begin() + range.first, 0.0);
    next = static_cast<std::size_t>(range.second) + 1;
  }
  std::fill(m_floor_level.begin() + static_cast<std::ptrdiff_t>(next), m_floor_level.end(), 0.0);
}

void Signal::prepare(const Spectrum& spectrum, const ProcOpts& options, double tolerance,
                     std::vector<TargetMzEntry>& targets, const EventSocketPtr& socket, const CancelFlag* cancel)
{
  // Read between the steps below, each one pass over the points at most, and inside the
  // running median, the one step that costs more.
  const std::function<void()> throwIfCancelled = [cancel] {
    if (cancel != nullptr && cancel->isSet()) throw TaskCancelledException();
  };
  throwIfCancelled();
  reset();
  // The axis index, built when the extension first reads the m/z of the points, reads it too.
  struct PollInUse {
    std::function<void()>& slot;
    ~PollInUse() { slot = std::function<void()>(); }
  } pollInUse{m_prepareCancel};
  if (cancel != nullptr) m_prepareCancel = throwIfCancelled;
  if (!spectrum.isPrepared()) fail(L"Spectrum not normalised", __LINE__);
  const SpectrumPoints& points = spectrum.points();
  const std::size_t n = points.size();
  m_orig_num_pts = static_cast<uint32_t>(n);
  if (n < 5) {
    log(socket, PAL::LogEvent::kDebug1, PAL::Message(0x4C030038));
    m_orig_num_pts = 0;
    return;
  }

  // Order check and intensity bounds: one pass that only reads, and where it finds points out
  // of order or an intensity that is no number, the pass below that names the first of them.
  const PointBounds bounds = pointBounds(points.data(), n);
  bool duplicates = bounds.duplicates;
  double minIntensity = bounds.minIntensity;
  double maxIntensity = bounds.maxIntensity;
  for (std::size_t j = 0; j < n && !bounds.usable; ++j) {
    const double x = points[j].mz;
    if (j > 0) {
      if (x == points[j - 1].mz) duplicates = true;
      if (x < points[j - 1].mz) {
        throw PAL::AppError(Spectrum::kNotAscendingHresult, PAL::Message(0xC802002D), __LINE__, kSource);
      }
    }
    if (!std::isfinite(points[j].intensity)) intensityFailure(points[j].intensity, 0.0, __LINE__);
    minIntensity = std::min(minIntensity, points[j].intensity);
    maxIntensity = std::max(maxIntensity, points[j].intensity);
  }
  throwIfCancelled();
  if (duplicates) log(socket, PAL::LogEvent::kWarning, PAL::Message(0xC8020012));
  if (maxIntensity == minIntensity) {
    log(socket, PAL::LogEvent::kDebug1, PAL::Message(0x4C030034));
    reset();
    return;
  }
  if (!(maxIntensity > 0.0)) {
    log(socket, PAL::LogEvent::kDebug1, PAL::Message(0x4C030035));
    reset();
    return;
  }
  // Intensities far from 1 are fitted scaled by a power of two (exact, and undone on the noise
  // level and the baseline below), so that their squares and products stay finite.
  const int scaleExponent = intensityScaleExponent(std::max(std::fabs(minIntensity), std::fabs(maxIntensity)));
  m_full.reserve(static_cast<std::size_t>(1.1 * n));
  copyIntensities(points, m_full, throwIfCancelled);
  if (scaleExponent != 0) {
    for (double& value : m_full) value = std::ldexp(value, -scaleExponent);
  }

  // Extension by one singly charged isotope envelope of the widest peak, at most
  // n + kMaxExtensionPoints points, so that an axis finer than its peaks does not make a few
  // points into a signal of millions.
  throwIfCancelled();
  const double sigmaMax = options.maxPeakWidth() * kSigmaPerFwhm;
  const GridCeiling ceiling;
  // A grid the spectrum built itself (its uncentroiding grid) has the straight axis it was built
  // on: no axis is fitted to its points.
  double gridOrigin = 0.0;
  double gridStep = 0.0;
  bool axisKnown = false;
  if (spectrum.knownGrid(gridOrigin, gridStep) && gridStep > 0.0) {
    m_axis_coeffs.assign(kAxisCoeffs, 0.0);
    m_axis_coeffs[0] = gridOrigin;
    m_axis_coeffs[1] = gridStep;
    m_sqrt_axis = false;
    axisKnown = extendAxis(n, sigmaMax, ceiling);
  }
  if (!axisKnown) fitAxis(spectrum, sigmaMax, ceiling, socket);
  // What the measured points cover: from the lower edge of the first to the upper edge of the
  // last (half a point beyond each, where the model's bins end).
  m_measured_first_mz = mzAt(-0.5);
  m_measured_last_mz = mzAt(static_cast<double>(n) - 0.5);
  log(socket, PAL::LogEvent::kDebug3,
      PAL::Message(0x4C030023).arg(m_first_mz, 12, 'g').arg(m_last_mz, 12, 'g').arg(m_num_pts));

  // Baseline.
  throwIfCancelled();
  math_xtra::reservePolled(m_nmean, static_cast<std::size_t>(1.1 * m_num_pts), throwIfCancelled);
  math_xtra::reservePolled(m_full, static_cast<std::size_t>(1.1 * m_num_pts), throwIfCancelled);
  // The points of a spectrum with a gap record (Spectrum::unmeasured) that lie where something
  // was measured: the baseline and the noise level are taken from these alone. The 0 of a stretch
  // where nothing was measured would pull a running median over a few narrow measured windows
  // down to 0, and take the segments of the noise estimate.
  const std::vector<std::pair<double, double>>& unmeasured = spectrum.unmeasured();
  std::vector<uint32_t> measured;
  if (!unmeasured.empty()) {
    measured.reserve(n);
    std::size_t stretch = 0;
    for (std::size_t i = 0; i < n; ++i) {
      while (stretch < unmeasured.size() && unmeasured[stretch].second < points[i].mz) ++stretch;
      if (stretch < unmeasured.size() && points[i].mz >= unmeasured[stretch].first) continue;
      measured.push_back(static_cast<uint32_t>(i));
    }
  }
  // The running median's length for `count` values.
  const auto medianLength = [](std::size_t count) {
    std::size_t length = 2 * (count / 20) + 1;
    if (length < 10) length = count;
    if (length > 999) length = 999;
    return length;
  };
  const bool subtractBaseline = options.baselineCorrection() && !spectrum.scanType().isZoomOrSim();
  // A profile stored without its floor holds 0 where it left points out, points that lay between
  // 0 and its threshold: with no baseline subtracted, its noise level and the floor under its
  // envelopes are measured with them at the level that stands for them, as the whole profile
  // gives them from its floor. At 0, the noise level of a spectrum whose stretches fill most of its
  // segments was that of the stretches alone, and its weaker fragments were lost; and the floor
  // under the stretches was none.
  const double leftOut = subtractBaseline ? 0.0 : std::ldexp(spectrum.leftOutLevel(), -scaleExponent);
  const Spectrum::CensoredFloor& floorLeftOut = spectrum.censoredFloor();
  const bool censoredFloor = !subtractBaseline && floorLeftOut.spread > 0.0;
  if (subtractBaseline) {
    const std::size_t count = unmeasured.empty() ? n : measured.size();
    const std::size_t length = medianLength(count);
    log(socket, PAL::LogEvent::kDebug2, PAL::Message(0x4C030024).arg(static_cast<uint32_t>(length)));
    if (unmeasured.empty()) {
      runningFloorMedian(m_full, length, m_nmean, throwIfCancelled);
    } else {
      // The running median of the measured points, each at its place; 0 where nothing was measured.
      std::vector<double> values;
      values.reserve(measured.size());
      for (const uint32_t i : measured) values.push_back(m_full[i]);
      std::vector<double> baseline;
      if (!values.empty()) runningFloorMedian(values, length, baseline, throwIfCancelled);
      m_nmean.clear();
      math_xtra::resizePolled(m_nmean, n, throwIfCancelled);
      for (std::size_t k = 0; k < measured.size(); ++k) m_nmean[measured[k]] = baseline[k];
    }
  } else {
    m_nmean.clear();
    math_xtra::resizePolled(m_nmean, n, throwIfCancelled);
    // Counts judged by their law are judged on a grid that sums a few points as sampled too.
    m_resolves_sampling = spectrum.countShare() >= 0.5 || spectrum.ionCounted();
    m_grid_points_per_sample = spectrum.gridPointsPerSample();
    // Where points were left out the signal holds 0: they are marked, to be judged as what they
    // are (values between 0 and the threshold), not as points measured at 0.
    // Counts of ions leave out the points that counted none: those are measured, at 0.
    // A floor whose upper tail stands above the threshold as lone points (Spectrum::censoredFloor)
    // left points out too, whether or not a level stands for them.
    const bool censored = censoredFloor && !spectrum.counted();
    if ((leftOut > 0.0 || censored) && !spectrum.counted()) {
      // The extension past the last point lies where points were left out too.
      m_left_out.assign(m_num_pts, 1);
      const double tolerance = 1e-9 * leftOut;
      const bool resolved = m_resolves_sampling;
      for (std::size_t i = 0; i < n; ++i) {
        m_left_out[i] = m_full[i] == 0.0 || std::fabs(m_full[i] - leftOut) <= tolerance ? 1 : 0;
        // On a grid that resolves the points as sampled, the fit sees 0 there, no plateau at the
        // level (which, where the threshold lies far above the floor, stands far above it under
        // the weak fragments). A grid point that averages many points as sampled keeps the level,
        // which its neighbours that mix points kept and left out stand on.
        if (m_left_out[i] != 0 && resolved) m_full[i] = 0.0;
      }
    }
    // No baseline is subtracted: the floor the points stand on (the running median of all of
    // them, 0 where nothing was measured) is kept aside, so that the fit can tell an envelope
    // that rises above it from the floor itself. A floor of 0 throughout is not kept.
    runningFloor(medianLength(n), leftOut, throwIfCancelled);
  }
  // The baseline-corrected intensities of the measured points, then of the extension: the
  // last one where that is 0 or lies within the noise of its baseline (kPlateauNoiseLevels
  // times the noise of the measured points alone), so that a spectrum that ends at 0 or in
  // its noise keeps the extension it always had; else 0, the baseline itself. Repeating a last
  // intensity well above its baseline (a spectrum cut inside a peak or ending on a raised
  // floor) would make a plateau on which the fit finds peaks that were never measured, and
  // whose level the noise level would take for noise.
  throwIfCancelled();
  const double lastIntensity = m_full.back();
  const double lastBaseline = m_nmean.back();
  // Without a baseline subtracted the baseline is 0 throughout: nothing to take off.
  if (subtractBaseline) {
    for (std::size_t i = 0; i < n; ++i) m_full[i] -= m_nmean[i];
  }
  // A spectrum with a gap record has its noise estimated from the measured points alone: the 0
  // of a stretch where nothing was measured, or of the extension past the last point, would take
  // the segments of a few narrow measured windows, and the noise level would become that of the
  // segments that hold the peaks. Without a gap record the segments cover the measured points and
  // (`count` past n) the extension.
  const auto noiseSegments = [&](std::size_t count) {
    if (unmeasured.empty() && leftOut > 0.0) {
      return positiveSegmentRms(withLeftOutLevel(m_full.data(), count, leftOut).data(), count);
    }
    if (unmeasured.empty()) return positiveSegmentRms(m_full.data(), count);
    std::vector<double> values;
    values.reserve(measured.size());
    for (const uint32_t i : measured) values.push_back(m_full[i]);
    return positiveSegmentRms(values.data(), values.size());
  };
  auto measuredNoise = [&] {
    std::vector<double> segments = noiseSegments(n);
    return segments.empty() ? 0.0 : math_xtra::median(segments);
  };
  // A subtracted baseline leaves the extension at 0: the last point is where the measured
  // points end, and what its own baseline leaves of it (its noise about the floor) is no level
  // the extension may repeat over a whole envelope.
  const double lastResidual = subtractBaseline ? 0.0 : lastIntensity - lastBaseline;
  // A profile stored without its floor ends on the last point it kept: past it, points were left
  // out (0, as where it left points out between its peaks), and its last point is a foot of a
  // flank, no level to repeat.
  const bool keepLast =
      leftOut == 0.0 && (lastIntensity == 0.0 || lastResidual <= kPlateauNoiseLevels * measuredNoise());
  math_xtra::resizePolled(m_nmean, m_num_pts, throwIfCancelled, lastBaseline);
  math_xtra::resizePolled(m_full, m_num_pts, throwIfCancelled, keepLast ? lastResidual : 0.0);
  if (m_nmean.size() != m_num_pts) fail(L"Size of m_nmean incorrect", __LINE__);
  if (m_full.size() != m_num_pts) fail(L"Size of m_full incorrect", __LINE__);

  // Noise: median of the positive segment RMS values of the baseline-corrected signal.
  throwIfCancelled();
  std::vector<double> noise = noiseSegments(m_num_pts);
  if (noise.empty()) {
    log(socket, PAL::LogEvent::kDebug1, PAL::Message(0x4C030034));
    reset();
    return;
  }
  const std::wstring noiseText = joinValues(noise);
  m_sd = math_xtra::median(noise);
  log(socket, PAL::LogEvent::kDebug2, PAL::Message(0x4C030033).arg(noiseText).arg(m_sd));
  if (m_sd == 0.0) fail(L"m_sd is zero", __LINE__);
  // The noise level and the baseline in intensity units; the signal is normalised with the
  // scaled noise level, which gives the same values.
  const double scaledSd = m_sd;
  m_sd = std::ldexp(scaledSd, scaleExponent);
  // The points left out lay at or below the least point kept, twice the level that stands for them.
  if (!m_left_out.empty()) m_left_out_threshold = 2.0 * leftOut / scaledSd;
  // A floor whose upper tail the points kept show: its mean and spread, and the threshold it was
  // cut at where no level stands for the points left out.
  if (!m_left_out.empty() && censoredFloor) {
    m_censored_floor.mean = std::ldexp(floorLeftOut.mean, -scaleExponent) / scaledSd;
    m_censored_floor.spread = std::ldexp(floorLeftOut.spread, -scaleExponent) / scaledSd;
    if (!(leftOut > 0.0)) m_left_out_threshold = std::ldexp(floorLeftOut.threshold, -scaleExponent) / scaledSd;
    for (const Spectrum::CensoredFloor::Piece& piece : floorLeftOut.pieces) {
      m_censored_floor.pieces.push_back(CensoredFloor::Piece{piece.from, std::ldexp(piece.mean, -scaleExponent) / scaledSd,
                                                             std::ldexp(piece.spread, -scaleExponent) / scaledSd});
    }
  }
  // A count's variance is its expected value: in units of the noise level, that value over the level
  // (times the intensity one ion stands for, where a detector gives several units per ion).
  if (spectrum.counted()) m_count_variance = spectrum.countShare() * spectrum.countUnit() / m_sd;
  m_count_law = m_count_variance > 0.0 && spectrum.ionCounted();
  if (scaleExponent != 0) {
    for (double& value : m_nmean) value = std::ldexp(value, scaleExponent);
  }
  // Intensities that span more than the fit's arithmetic holds (products of the normalised
  // values must stay finite) are refused, never fitted into NaN. A baseline is a median of
  // intensities, so no corrected value exceeds twice the largest magnitude: the values are
  // looked at only when that bound does not settle it.
  const double limit = maxNormalisedIntensity(m_num_pts);
  const double magnitude = std::ldexp(std::max(std::fabs(minIntensity), std::fabs(maxIntensity)), -scaleExponent);
  if (!(2.0 * magnitude / scaledSd <= limit)) {
    double largest = 0.0;
    for (double value : m_full) largest = std::max(largest, std::fabs(value));
    if (!(largest / scaledSd <= limit)) intensityFailure(std::ldexp(largest, scaleExponent), m_sd, __LINE__);
  }

  // Filter window.
  throwIfCancelled();
  uint32_t windowFirst = 0;
  uint32_t windowLast = m_num_pts - 1;
  const double minMz = options.minFilteringPeakMZ();
  const double maxMz = options.maxFilteringPeakMZ();
  if (minMz >= m_first_mz) {
    if (minMz > m_last_mz) {
      log(socket, PAL::LogEvent::kDebug1, PAL::Message(0x4C030036).arg(m_last_mz, 12, 'g'));
      reset();
      return;
    }
    windowFirst = floorIndexOf(minMz);
  }
  if (maxMz <= m_last_mz) {
    if (maxMz < m_first_mz) {
      log(socket, PAL::LogEvent::kDebug1, PAL::Message(0x4C030037).arg(m_first_mz, 12, 'g'));
      reset();
      return;
    }
    windowLast = floorIndexOf(maxMz);
  }

  // Targets: one range per target around its m/z, merged where they overlap.
  if (!targets.empty()) {
    m_mz_tol = tolerance;
    double previous = targets.front().mz - 1.0;
    for (TargetMzEntry& target : targets) {
      if (target.mz == 0.0) fail(L"Unknown target m/z", __LINE__);
      if (!(target.mz > previous)) fail(L"Target m/z values out of order or dups", __LINE__);
      previous = target.mz;
      m_targets.push_back(TargetEntry{target.mz, SignalPeak()});
      target.peak = nullptr;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
      const double mz = m_targets[i].mz;
      uint32_t begin = 0, unused = 0, end = 0;
      peakRange(mz - tolerance - 0.5, 1, sigmaMax, begin, unused, true);
      peakRange(mz + tolerance + 0.5, 1, sigmaMax, unused, end, true);
      if (end < begin) fail(L"range_end_idx < range_beg_idx", __LINE__);
      if (begin > windowLast || end < windowFirst) {
        log(socket, PAL::LogEvent::kDebug1, PAL::Message(0x4C03005A).arg(mz, 12, 'g'));
        continue;
      }
      if (begin < windowFirst || end > windowLast) {
        log(socket, PAL::LogEvent::kDebug1, PAL::Message(0x4C03005B).arg(mz, 12, 'g'));
        begin = std::max(begin, windowFirst);
        end = std::min(end, windowLast);
      }
      if (!m_ranges.empty()) {
        Range& lastRange = m_ranges.back();
        if (begin < lastRange.first) fail(L"Ranges not ascending", __LINE__);
        if (lastRange.second >= begin) {
          lastRange.second = std::max(lastRange.second, end);
        } else {
          m_ranges.emplace_back(begin, end);
        }
      } else {
        m_ranges.emplace_back(begin, end);
      }
      m_targets[kept++] = m_targets[i];
    }
    m_targets.resize(kept);
    if (m_targets.empty()) {
      log(socket, PAL::LogEvent::kDebug1, PAL::Message(0x4C03005C));
      reset();
      return;
    }
  }
  if (m_ranges.empty() && (windowFirst > 0 || windowLast < m_num_pts - 1)) {
    m_ranges.emplace_back(windowFirst, windowLast);
  }

  // Normalisation to the noise level inside the kept ranges, 0 outside.
  throwIfCancelled();
  normaliseFloor(n, scaledSd, windowFirst, windowLast);
  // Small counts vary by what each point counted: the counts as measured are kept aside.
  const auto keepCounts = [&] {
    if (!(m_count_variance > 0.0)) return;
    m_counts = m_full;
    if (!m_count_law) return;
    // On a grid finer than the sampling, the grid points between two points as sampled interpolate
    // the same two counts: a block's ions are counted per point as sampled.
    m_count_carpet = countCarpetOf(m_counts, m_grid_points_per_sample / m_count_variance, n, m_ranges, m_count_carpets);
    if (!(m_count_carpet > 0.0)) {
      for (std::size_t i = 0; i < n; ++i) m_full[i] = std::max(0.0, m_full[i]);
      return;
    }
    // The envelopes are fitted on what the points count above the carpet where they lie. Past the
    // last point nothing was counted: the carpet there stands, not a repeat of the last count (a
    // plateau of one ion a point over the whole extension, which the carpet never counts, was
    // fitted as envelopes at the end of the range).
    const double last = n > 0 ? m_count_carpets[n - 1] : m_count_carpet;
    m_count_carpets.resize(m_full.size(), last);
    for (std::size_t i = 0; i < n; ++i) m_full[i] = std::max(0.0, m_full[i] - m_count_carpets[i]);
    for (std::size_t i = n; i < m_full.size(); ++i) {
      m_full[i] = 0.0;
      m_counts[i] = last;
    }
  };
  if (m_ranges.empty()) {
    for (double& value : m_full) value /= scaledSd;
    keepCounts();
    return;
  }
  std::size_t next = 0;
  for (const Range& range : m_ranges) {
    log(socket, PAL::LogEvent::kDebug2,
        PAL::Message(0x4C03005D).arg(mzAt(range.first), 12, 'g').arg(mzAt(range.second), 12, 'g'));
    for (; next < range.first; ++next) m_full[next] = 0.0;
    for (std::size_t i = range.first; i <= range.second; ++i) m_full[i] /= scaledSd;
    next = static_cast<std::size_t>(range.second) + 1;
  }
  for (; next < m_num_pts; ++next) m_full[next] = 0.0;
  keepCounts();
}

}  // namespace raxoeng
