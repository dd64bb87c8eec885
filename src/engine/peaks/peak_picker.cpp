// Greedy matched-filter peak picking on a prepared signal: scoring, candidate fits, model
// subtraction, width-outlier rejection and the assembly of the peak collection.
#include "eng/peak_picker.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>

#include "eng/grid_ceiling.h"
#include "eng/signal_kernels.h"
#include "eng/task_cancelled_exception.h"
#include "math_xtra/math_xtra.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/log_event.h"
#include "pal/progress.h"

namespace raxoeng {

namespace {

const char* const kSource = "signal";
// Consistency factor of the median absolute deviation of a normal distribution.
const double kMadFactor = 0.6743088334457181;
// How many standard errors a candidate's amplitude above its floor, from the points as measured,
// must reach to be a peak (PeakPicker::measuredSignificance), on a profile stored without its
// floor. Envelopes laid on a floor or on a stretch of points left out stand at a few at most, even
// the best of the hundreds of candidates such a spectrum offers; the weakest fragments the minimum
// signal-to-noise ratio keeps stand at ten and more. Counts of ions are judged by their own law
// (PeakPicker::countsByChance).
const double kStandsOut = 7.0;
// On small counts of ions, the chance allowed that a spectrum holds a peak that the carpet of stray
// ions alone made (PeakPicker::countsByChance): the chance a candidate may have is this over the
// positions of the spectrum, each a place the carpet could have made one (its points as sampled:
// on a grid finer than the sampling, the grid points over the grid points per sample).
const double kChanceOfAFalsePeak = 0.01;
// The points of a candidate whose counts are weighed: where its model reaches this share of its
// top (the half-height widths of its tallest isotopes).
const double kCountedShare = 0.5;
// The ions a candidate's top point counts from which its charge is chosen on counts judged by their
// law (PeakPicker::choosesCharges): envelopes of a few to some tens of ions at their top show no
// charge there; envelopes of hundreds of ions and more do.
const double kIonsShowingCharge = 100.0;
// The share of a candidate's height that the floor under it may give: a candidate whose floor
// gives more, and whose part above the floor stays below the minimum signal-to-noise ratio, is
// that floor (a floor fitted as an envelope is given 0.8 of its height and more, a peak on it far
// less).
const double kFloorShare = 0.5;
// The rho at which a fit of centroids at a charge their spacing shows settles the candidate: the
// other charges chosen are not refined (a clean envelope of centroids is fitted at its charge
// with rho above 0.95; two envelopes side by side, taken for one of a higher charge, well below
// 0.5).
const double kSettledRho = 0.9;

// The grid points between two measured points from which a floor stored whole is judged on the
// points as measured too: on a grid no finer than its sampling the floor test judges it.
const double kFinerGrid = 2.0;

// A carpet of stray ions about a candidate this many times the whole spectrum's is a hump of them
// (PeakPicker::overDenserCarpet).
const double kDenserCarpet = 2.0;

// The signal-to-noise ratio a candidate's counts support: the normal deviate whose tail is the
// chance that the carpet alone counts as many ions (about sqrt(-2 ln p)).
double chanceSnRatio(double byChance)
{
  if (!(byChance < 1.0)) return 0.0;
  if (!(byChance > 0.0)) return std::numeric_limits<double>::infinity();
  return std::sqrt(-2.0 * std::log(byChance));
}

[[noreturn]] void fail(const wchar_t* text, int32_t line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

// Only build a message when someone listens: the texts cost more than the checks.
template <typename Build>
void logIf(const EventSocketPtr& log, int32_t level, Build build)
{
  if (log) PAL::sendLog(log, level, build());
}

double medianOf(std::vector<double>& values)
{
  const std::size_t n = values.size();
  const std::size_t h = n / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(h), values.end());
  const double upper = values[h];
  if (n % 2 == 1) return upper;
  const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(h));
  return 0.5 * (lower + upper);
}

std::atomic<uint64_t> g_models{0};
std::atomic<uint64_t> g_trials{0};
std::atomic<uint64_t> g_recalled{0};
std::atomic<uint64_t> g_positions{0};
std::atomic<uint64_t> g_fits{0};

void addFitWork(const Signal::FitWork& work)
{
  g_models.fetch_add(work.models, std::memory_order_relaxed);
  g_trials.fetch_add(work.trials, std::memory_order_relaxed);
  g_recalled.fetch_add(work.recalled, std::memory_order_relaxed);
  g_positions.fetch_add(work.positions, std::memory_order_relaxed);
  g_fits.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

PeakPicker::FitWork PeakPicker::fitWorkTotals(uint64_t* fits)
{
  if (fits != nullptr) *fits = g_fits.load(std::memory_order_relaxed);
  return FitWork{g_models.load(std::memory_order_relaxed), g_trials.load(std::memory_order_relaxed),
                 g_recalled.load(std::memory_order_relaxed), g_positions.load(std::memory_order_relaxed)};
}

// Room for the template runs of envelopes of up to about 130 isotope terms.
const std::size_t kReservedRuns = 128;

PeakPicker::PeakPicker()
{
  m_templateRuns.reserve(kReservedRuns);
}

PeakPicker::PeakPicker(const RefineParams& params) : Signal(params)
{
  m_templateRuns.reserve(kReservedRuns);
}

PAL::SmartPtr<PeakColln> PeakPicker::detectPeaks(const Spectrum& spectrum, const FeatureFlags& features,
                                                 const CancelFlag& cancel, const EventSocketPtr& log,
                                                 const ProgressPtr& progress)
{
  std::vector<TargetMzEntry> noTargets;
  return findPeaks(spectrum, spectrum.options(), features, 0.0, noTargets, cancel, log, progress);
}

PAL::SmartPtr<PeakColln> PeakPicker::findTargetPeaks(const Spectrum& spectrum, const ProcOpts& options,
                                                     const FeatureFlags& features, double tolerance,
                                                     std::vector<TargetMzEntry>& targets,
                                                     const CancelFlag& cancel, const EventSocketPtr& log,
                                                     const ProgressPtr& progress)
{
  if (tolerance < 0.0) fail(L"Invalid m/z tolerance", __LINE__);
  if (targets.empty()) fail(L"Empty target m/z list", __LINE__);
  return findPeaks(spectrum, options, features, tolerance, targets, cancel, log, progress);
}

// ---- scoring ---------------------------------------------------------------------------------

void PeakPicker::updateScores(double mass, int16_t charge, double sigma, uint32_t midpoint, uint32_t from,
                              uint32_t to)
{
  const uint32_t n = numPts();
  uint32_t pb = 0;
  uint32_t pe = 0;
  peakRange(mass, charge, sigma, pb, pe, true);
  const uint64_t len = static_cast<uint64_t>(pe) - pb + 1;
  if (len > n) fail(L"pk_len > m_num_pts", __LINE__);
  addModel(mass, charge, sigma, 1.0, pb, pe, m_template);
  if (midpoint < pb) fail(L"pk_beg > midpt_idx", __LINE__);
  if (midpoint > pe) fail(L"midpt_idx > pk_end", __LINE__);
  if (to >= n) to = n - 1;
  if (from > to) return;
  const std::size_t chargeIndex = static_cast<std::size_t>(charge - minCharge());
  // Whether every position of from..to gets a new score (no kept ranges), so that the blocks
  // inside it that no product reached hold zeros only.
  const bool rewritesAll = m_supportReady && m_blocksReady && ranges().empty();
  struct BlockRefresh {
    PeakPicker* picker;
    std::size_t charge;
    uint32_t from;
    uint32_t to;
    bool zeroUntouched;
    ~BlockRefresh()
    {
      if (picker->m_blocksReady) picker->refreshBlockMaxima(charge, from, to, zeroUntouched);
    }
  } refresh{this, chargeIndex, from, to, rewritesAll};
  // Marks the score blocks of positions a..b as holding computed scores.
  auto touch = [&](int64_t a, int64_t b) {
    if (!rewritesAll || a > b) return;
    std::fill(m_blockTouched.begin() + a / kScoreBlock, m_blockTouched.begin() + b / kScoreBlock + 1, 1);
  };

  const int64_t off = static_cast<int64_t>(midpoint) - pb;
  const int64_t after = static_cast<int64_t>(len) - off - 1;
  const int64_t lastSignal = static_cast<int64_t>(n) - 1;
  const int64_t lastTemplate = static_cast<int64_t>(len) - 1;
  const double* t = m_template.data();
  const double* full = this->full().data();
  double* score = scores()[static_cast<std::size_t>(charge - minCharge())].data();

  // The template's non-zero runs; the products of its zeros add nothing.
  m_templateRuns.clear();
  // One window per isotope term at most; grows only for an envelope larger than any before.
  m_templateRuns.reserve(envelope(mass) + 1);
  for (int64_t i = 0; i <= lastTemplate;) {
    if (t[i] == 0.0) {
      ++i;
      continue;
    }
    const int64_t runFirst = i;
    while (i <= lastTemplate && t[i] != 0.0) ++i;
    m_templateRuns.emplace_back(runFirst, i - 1);
  }
  const signal_kernels::TemplateRun* runs = m_templateRuns.data();
  const std::size_t runCount = m_templateRuns.size();

  // Sets the scores at a..b to 0, passing over the blocks known to hold +0 throughout when
  // this rescoring keeps those marks (every position of from..to gets a new score).
  const uint8_t* zeroBlocks = rewritesAll ? m_blockZero[chargeIndex].data() : nullptr;
  auto clearScores = [&](double* values, int64_t a, int64_t b) {
    if (zeroBlocks == nullptr) {
      std::fill(values + a, values + b + 1, 0.0);
      return;
    }
    while (a <= b) {
      const int64_t block = a / kScoreBlock;
      const int64_t end = std::min<int64_t>(b, (block + 1) * kScoreBlock - 1);
      if (zeroBlocks[block] == 0) std::fill(values + a, values + end + 1, 0.0);
      a = end + 1;
    }
  };

  // Score at j: the template shifted so that its point `off` sits on j, clipped to the signal.
  // With the map of non-zero points, a run that meets zeros only is passed over: its products
  // are zeros, its sum +0, and the score (never -0) stays as it was.
  const bool mapped = m_supportReady;
  auto scoreAt = [&](int64_t j) {
    const int64_t iLo = std::max<int64_t>(0, off - j);
    const int64_t iHi = std::min<int64_t>(lastTemplate, lastSignal - j + off);
    const double* s = full + (j - off);
    double sum = 0.0;
    for (std::size_t k = 0; k < runCount; ++k) {
      const int64_t a = std::max(runs[k].first, iLo);
      const int64_t b = std::min(runs[k].second, iHi);
      if (a > b || (mapped && !m_support.anySet(j - off + a, j - off + b))) continue;
      sum += signal_kernels::dotProduct(t + a, s + a, b - a + 1);
    }
    score[j] = sum;
  };
  // Scores at a..b: where the whole template lies on the signal no run is clipped, and the
  // positions there are scored together.
  const int64_t innerFirst = off;
  const int64_t innerLast = lastSignal - lastTemplate + off;
  auto scoreStretch = [&](int64_t a, int64_t b) {
    const int64_t from = std::max(a, innerFirst);
    const int64_t to = std::min(b, innerLast);
    if (from > to) {
      for (int64_t j = a; j <= b; ++j) scoreAt(j);
      return;
    }
    for (int64_t j = a; j < from; ++j) scoreAt(j);
    signal_kernels::correlate(t, runs, runCount, full, off, from, to, score);
    for (int64_t j = to + 1; j <= b; ++j) scoreAt(j);
  };

  // Scores at a..b built one template run at a time: each run adds its products only at the
  // positions where its window meets a point of the signal that is not zero. The positions
  // and runs passed over would add sums of products with zeros (+0), which change nothing,
  // so every score is the same double as scoreStretch's. Positions where the template leaves
  // the signal are scored as scoreStretch scores them.
  auto sparseStretch = [&](int64_t a, int64_t b) {
    if (!m_supportReady) {
      scoreStretch(a, b);
      return;
    }
    const int64_t innerA = std::max(a, innerFirst);
    const int64_t innerB = std::min(b, innerLast);
    if (innerA > innerB) {
      for (int64_t j = a; j <= b; ++j) scoreAt(j);
      touch(a, b);
      return;
    }
    for (int64_t j = a; j < innerA; ++j) scoreAt(j);
    for (int64_t j = innerB + 1; j <= b; ++j) scoreAt(j);
    touch(a, innerA - 1);
    touch(innerB + 1, b);
    clearScores(score, innerA, innerB);
    for (std::size_t k = 0; k < runCount; ++k) {
      const int64_t runFirst = runs[k].first;
      const int64_t runLast = runs[k].second;
      const int64_t count = runLast - runFirst + 1;
      // Position j reads the signal at j - off + runFirst .. j - off + runLast.
      const int64_t shift = off - runFirst;
      int64_t pendingFirst = 0;
      int64_t pendingLast = -1;
      auto flush = [&] {
        if (pendingLast >= pendingFirst) {
          signal_kernels::accumulateRun(t + runFirst, count, full, shift, pendingFirst, pendingLast, score);
          touch(pendingFirst, pendingLast);
        }
      };
      m_support.forEachStretch(innerA - shift, innerB - off + runLast, [&](int64_t p0, int64_t p1) {
        const int64_t first = std::max(innerA, p0 + off - runLast);
        const int64_t last = std::min(innerB, p1 + shift);
        if (first > last) return;
        if (pendingLast >= pendingFirst && first <= pendingLast + 1) {
          pendingLast = std::max(pendingLast, last);
          return;
        }
        flush();
        pendingFirst = first;
        pendingLast = last;
      });
      flush();
    }
  };

  // Positions a..b in pieces of about kCancelWork products each, reading the cancel request
  // before each: every position's score is its own sum, whatever piece it is scored in. A
  // stretch of one piece or less is left to the candidate's own reading.
  const int64_t piece = std::max<int64_t>(1, kCancelWork / static_cast<int64_t>(len));
  auto scorePieces = [&](int64_t a, int64_t b) {
    countPositions(static_cast<uint64_t>(b - a + 1));
    if (b - a < piece) {
      sparseStretch(a, b);
      return;
    }
    for (int64_t first = a; first <= b; first += piece) {
      throwIfCancelled();
      sparseStretch(first, std::min(b, first + piece - 1));
    }
  };

  const std::vector<Range>& kept = ranges();
  if (kept.empty()) {
    scorePieces(from, to);
    return;
  }
  // With kept ranges, positions whose template cannot reach a range keep their old score:
  // the positions that reach range r run up to the one whose template starts at its end.
  std::size_t r = 0;
  auto reachStart = [&](std::size_t k) {
    const int64_t first = kept[k].first;
    return first - std::min<int64_t>(first, after);
  };
  int64_t j = std::max<int64_t>(from, reachStart(0));
  while (j <= static_cast<int64_t>(to)) {
    const int64_t start = std::max<int64_t>(j - off, 0);
    if (start > static_cast<int64_t>(kept[r].second)) {
      while (r < kept.size() && static_cast<int64_t>(kept[r].second) < start) ++r;
      if (r == kept.size()) return;
      j = std::max(j, reachStart(r));
      if (j > static_cast<int64_t>(to)) return;
    }
    const int64_t end = std::max(j, std::min<int64_t>(to, static_cast<int64_t>(kept[r].second) + off));
    scorePieces(j, end);
    j = end + 1;
  }
}

void PeakPicker::clearBlockMaxima()
{
  const std::vector<std::vector<double>>& all = scores();
  m_blockMax.resize(all.size());
  m_blockZero.resize(all.size());
  for (std::size_t c = 0; c < all.size(); ++c) {
    const std::size_t blocks = (all[c].size() + kScoreBlock - 1) / kScoreBlock;
    m_blockMax[c].assign(blocks, 0.0);
    m_blockZero[c].assign(blocks, 1);
    m_blockTouched.assign(blocks, 0);
  }
}

void PeakPicker::refreshBlockMaxima(std::size_t chargeIndex, uint32_t from, uint32_t to, bool zeroUntouched)
{
  const std::vector<double>& values = scores()[chargeIndex];
  std::vector<double>& maxima = m_blockMax[chargeIndex];
  std::vector<uint8_t>& zero = m_blockZero[chargeIndex];
  const std::size_t n = values.size();
  for (std::size_t b = from / kScoreBlock; b <= to / kScoreBlock && b < maxima.size(); ++b) {
    const std::size_t end = std::min(n, (b + 1) * kScoreBlock);
    if (zeroUntouched) {
      const bool touched = m_blockTouched[b] != 0;
      m_blockTouched[b] = 0;
      // Set to 0 throughout: its largest score is that 0. A block only partly inside
      // from..to and not touched got zeros inside and kept its other scores: its mark holds.
      if (touched) zero[b] = 0;
      if (!touched && b * kScoreBlock >= from && end - 1 <= to) {
        maxima[b] = 0.0;
        zero[b] = 1;
        continue;
      }
    } else {
      zero[b] = 0;
    }
    maxima[b] = signal_kernels::largestValue(values.data() + b * kScoreBlock, end - b * kScoreBlock);
  }
}

uint32_t PeakPicker::bestScoreIndex() const
{
  const std::vector<std::vector<double>>& all = const_cast<PeakPicker*>(this)->scores();
  if (all.empty() || all.front().empty()) fail(L"No scores", __LINE__);
  double best = all.front().front();
  uint32_t position = 0;
  if (m_blocksReady) {
    // The first block (lowest charge, then lowest position) holding the largest score,
    // then the first position in it that holds that score: the same answer as the full scan.
    // Per charge, the largest block maximum (the first of equals); the block holding it is
    // the first whose maximum compares equal to it.
    std::size_t bestCharge = 0;
    std::size_t bestBlock = m_blockMax.front().size();
    for (std::size_t c = 0; c < m_blockMax.size(); ++c) {
      const std::vector<double>& maxima = m_blockMax[c];
      const double largest = signal_kernels::largestValue(maxima.data(), maxima.size());
      if (!(largest > best)) continue;
      best = largest;
      bestCharge = c;
      bestBlock = static_cast<std::size_t>(std::find(maxima.begin(), maxima.end(), largest) - maxima.begin());
    }
    if (bestBlock == m_blockMax.front().size()) return 0;
    const std::vector<double>& values = all[bestCharge];
    const std::size_t end = std::min(values.size(), (bestBlock + 1) * kScoreBlock);
    for (std::size_t j = bestBlock * kScoreBlock; j < end; ++j) {
      if (values[j] == best) return static_cast<uint32_t>(j);
    }
    fail(L"Score block maxima out of date", __LINE__);
  }
  for (const std::vector<double>& values : all) {
    const double* v = values.data();
    const std::size_t n = values.size();
    for (std::size_t j = 0; j < n; ++j) {
      if (v[j] > best) {
        best = v[j];
        position = static_cast<uint32_t>(j);
      }
    }
  }
  return position;
}

// ---- single candidate ------------------------------------------------------------------------

double PeakPicker::searchFit(uint32_t first, uint32_t last, double sigmaMin, double sigmaMax, int16_t charge,
                             double& mass, double& sigma)
{
  const double mass0 = mass;
  const double sigma0 = sigma;
  const double lowMass = charge * firstMz();
  const double highMass = charge * lastMz();
  double best = matchScore(mass, charge, sigma, first, last);
  double f = 1.2;
  double d = 0.03;
  // A move may take thousands of trials over a range as long as the signal: the cancel
  // request is read every 64 trials.
  uint32_t trials = 0;
  auto trial = [&](double trialMass, double trialSigma) {
    if ((++trials & 63u) == 0) throwIfCancelled();
    return matchScore(trialMass, charge, trialSigma, first, last);
  };
  // One move: keep stepping while the score strictly improves; the first failure shrinks
  // the step and ends the move.
  auto widthMove = [&](bool up) {
    while (up ? sigma < sigmaMax : sigma > sigmaMin) {
      const double next = up ? sigma * f : sigma / f;
      const double score = trial(mass, next);
      if (!(score > best)) {
        f = std::max(std::sqrt(f), 1.005);
        return;
      }
      sigma = next;
      best = score;
    }
  };
  auto massMove = [&](bool up) {
    while (std::fabs(mass - mass0) < 2.0) {
      const double next = up ? std::min(mass + d, highMass) : std::max(mass - d, lowMass);
      const double score = trial(next, sigma);
      if (!(score > best)) {
        d = std::max(d * 0.3333333333333333, 0.0001);
        return;
      }
      mass = next;
      best = score;
    }
  };
  for (int round = 0; round < 4; ++round) {
    widthMove(true);
    massMove(true);
    widthMove(false);
    massMove(false);
  }
  if ((sigma < sigmaMin || sigma > sigmaMax) && std::fabs(mass - mass0) > 2.0) {
    mass = mass0;
    sigma = sigma0;
    best = matchScore(mass, charge, sigma, first, last);
  }
  if (best == 0.0) return 0.0;
  return best / math_xtra::euclideanNorm(full().data() + first, full().data() + last + 1);
}

bool PeakPicker::subtractPeak(double mass, int16_t charge, double sigma, uint32_t first, uint32_t last,
                              bool retain, double& height, double& area, std::vector<double>& fit)
{
  double dot = 0.0;
  double norm2 = 0.0;
  modelProducts(mass, charge, sigma, first, last, dot, norm2, m_unitModel);
  if (norm2 == 0.0) return false;
  height = dot / norm2;
  area = height * sd();
  fit.clear();
  if (retain) fit.resize(static_cast<std::size_t>(last) - first + 1);
  double* signal = full().data() + first;
  const double* model = m_unitModel.data();
  const std::size_t count = static_cast<std::size_t>(last) - first + 1;
  for (std::size_t i = 0; i < count; ++i) {
    signal[i] -= model[i] * height;
    if (retain) fit[i] = model[i] * area;
  }
  signalChanged(first, last);
  return true;
}

double PeakPicker::takeFloor(uint32_t first, uint32_t last, double height)
{
  std::vector<double>& floor = floorLevel();
  if (floor.empty()) return 0.0;
  // The least-squares height of the model on the floor left under it; the subtracted model
  // takes up the floor where it took away signal (what is left of the floor there is no more
  // than what is left of the signal above it).
  double dot = 0.0;
  double norm2 = 0.0;
  const double* model = m_unitModel.data();
  double* level = floor.data() + first;
  const std::size_t count = static_cast<std::size_t>(last) - first + 1;
  for (std::size_t i = 0; i < count; ++i) {
    if (model[i] == 0.0) continue;
    dot += model[i] * level[i];
    norm2 += model[i] * model[i];
  }
  if (height > 0.0) {
    for (std::size_t i = 0; i < count; ++i) level[i] = std::max(0.0, level[i] - model[i] * height);
  }
  return norm2 > 0.0 ? dot / norm2 : 0.0;
}

double PeakPicker::measuredSignificance(uint32_t first, uint32_t last, double height)
{
  // The candidate's amplitude above the floor it stands on, from the points as measured alone,
  // over its standard error from what those points leave about it (each point its own deviation,
  // whatever the noise law: a floor's spread, a peak's relative noise, counts). A point left out
  // (a profile stored without its floor) lay somewhere between 0 and the threshold: it supports
  // nothing, and tells against the candidate only by what the candidate puts above the threshold
  // there. A broad envelope laid on a floor, on the few points of weak fragments amid points left
  // out, or on a sparse carpet of counts stands at a few standard errors at most, however many
  // points a width holds; a peak stands at its height over its noise. Small counts of ions whose
  // single ions are common are judged by countsByChance; other whole-numbered points that reach a
  // single unit (Spectrum::counted without ionCounted) are judged here with their counting noise.
  const std::vector<double>& floor = floorLevel();
  const std::vector<uint8_t>& out = leftOut();
  const double threshold = leftOutThreshold();
  const double countVariance = this->countVariance();
  const std::vector<double>& counts = this->counts();
  // Only a profile stored without its floor, or small counts, is judged so; a floor kept whole
  // (or a baseline subtracted) is judged by the floor's share of a candidate's height, as before.
  // On a grid that averages many points as sampled, as at the default grid, a candidate is judged as
  // before too: such a grid shows neither the points left out nor the counts one by one.
  // A grid finer than the sampling holds several points between two measured ones: each of them
  // interpolates between the same two, and their deviations are those two points' deviations, not
  // deviations of their own. Summed per grid point they would count each measured point that many
  // times over, and its noise would look that many times smaller in variance: the variance is
  // counted per measured point. A floor stored whole is judged so there too (on such a grid a
  // broad envelope laid on the floor passes every test judged per grid point).
  // Counts of ions keep their own law, point by point as the grid holds them: counted per measured
  // point, the weak envelopes of a count a few ions high fell below the test at 1,000 points per
  // Da (scans of such counts lost their lists, under the least number of peaks a list holds).
  const double perSample = countVariance > 0.0 ? 1.0 : gridPointsPerSample();
  const bool wholeFloorOnFinerGrid = !floor.empty() && perSample >= kFinerGrid;
  // Where the points left out were a floor whose upper tail stands above the threshold as lone
  // points (Signal::censoredFloorSpread), a point measured deviates from what the candidate puts
  // there by that floor's spread at least, and the candidate stands on that floor's mean at least:
  // a lone point of the floor's tail is fitted exactly by a broad envelope, which its own
  // deviation alone would leave with no error at all.
  double floorMean = 0.0;
  double spread = 0.0;
  if (censoredFloorSpread() > 0.0) censoredFloorAt(mzAt(0.5 * (static_cast<double>(first) + last)), floorMean, spread);
  if ((out.empty() && countVariance == 0.0 && !wholeFloorOnFinerGrid) || !resolvesSampling()) {
    return std::numeric_limits<double>::infinity();
  }
  const double* model = m_unitModel.data();
  const double* signal = full().data();
  const std::size_t count = static_cast<std::size_t>(last) - first + 1;
  m_aboveFloor.resize(count);
  // Where the floor left out is known, a place left out holds a value of that floor at or below the
  // threshold: on average the floor's mean less spread x phi(a) / Phi(a), a the threshold's height
  // above the mean in spreads (the mean of the normal law cut above at the threshold). It counts
  // there as a point measured with the floor's spread: an envelope laid over a stretch of the floor
  // finds its lone points of the upper tail and the places left out between them, which together
  // are the floor, not only the points that happened to rise above the threshold.
  double leftOutMean = 0.0;
  if (spread > 0.0) {
    const double a = (threshold - floorMean) / spread;
    const double below = 0.5 * std::erfc(-a / std::sqrt(2.0));
    const double density = std::exp(-0.5 * a * a) / std::sqrt(2.0 * 3.14159265358979323846);
    leftOutMean = below > 0.0 ? floorMean - spread * density / below : floorMean;
  }
  double dot = 0.0;
  double norm2 = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double m = model[i];
    if (m == 0.0) continue;
    const std::size_t at = first + i;
    const bool isOut = at < out.size() && out[at] != 0;
    if (isOut && !(spread > 0.0)) continue;
    const double under = floor.empty() ? 0.0 : floor[at];
    const double above = spread > 0.0 ? (isOut ? leftOutMean : signal[at] + m * height) - std::max(under, floorMean)
                                      : signal[at] + m * height - under;
    m_aboveFloor[i] = above;
    dot += m * above;
    norm2 += m * m;
  }
  if (!(norm2 > 0.0) || !(dot > 0.0)) return 0.0;
  const double amplitude = dot / norm2;
  double variance = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double m = model[i];
    if (m == 0.0) continue;
    const std::size_t at = first + i;
    if (spread > 0.0) {
      // Every place, kept or left out, deviates from the candidate by the floor's spread at least.
      const double deviation = m_aboveFloor[i] - m * amplitude;
      variance += m * m * std::max(deviation * deviation, spread * spread);
      continue;
    }
    const double deviation = at < out.size() && out[at] != 0 ? std::max(0.0, m * amplitude - threshold)
                                                             : m_aboveFloor[i] - m * amplitude;
    // Counts vary by their expected value at least, however well a few of them fit: by what the
    // point counted, or by what the candidate puts there where that is more.
    const double expected =
        std::max(m * amplitude + (floor.empty() ? 0.0 : floor[at]), counts.empty() ? 0.0 : counts[at]);
    variance += m * m * std::max(deviation * deviation, countVariance * expected);
  }
  if (!(variance > 0.0)) return std::numeric_limits<double>::infinity();
  return dot / std::sqrt(variance * perSample);
}

double PeakPicker::countsByChance(uint32_t first, uint32_t last, double height)
{
  // The ions counted at the candidate's points (where its model reaches kCountedShare of its top)
  // against what, without it, those points would count: the carpet of stray ions the spectrum
  // shows and what the envelopes fitted before put there. Its Poisson tail, the chance that they
  // alone count as many, is the one test of a peak on counts: a broad envelope laid on a sparse
  // carpet holds no more ions than the carpet gives its many points, and a residue that a fitted
  // envelope leaves holds the ions that envelope explains; a peak of a few ions on a carpet of
  // hundredths of an ion a point counts what a carpet never does.
  const double countVariance = this->countVariance();
  const std::vector<double>& counts = this->counts();
  // Without a carpet measured (envelopes alone, the points between them counting none) the law
  // tells nothing more than the points' own noise: the measured-points test judges them.
  if (!(countVariance > 0.0) || !countLaw() || counts.empty() || !resolvesSampling() || !(countCarpet() > 0.0)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  const double* model = m_unitModel.data();
  const double* signal = full().data();
  const std::size_t count = static_cast<std::size_t>(last) - first + 1;
  double top = 0.0;
  for (std::size_t i = 0; i < count; ++i) top = std::max(top, model[i]);
  if (!(top > 0.0) || !(height > 0.0)) return 1.0;
  const std::vector<double>& carpets = countCarpets();
  double counted = 0.0;
  double expected = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    if (model[i] < kCountedShare * top) continue;
    const std::size_t at = first + i;
    const double measured = std::max(0.0, counts[at]);
    const double carpet = carpets[at];
    // What the candidate's own model leaves of the counts is the residue before it was subtracted;
    // the rest the envelopes fitted before explain.
    const double explained =
        std::min(measured, std::max(0.0, std::max(0.0, measured - carpet) - (signal[at] + model[i] * height)));
    counted += measured;
    expected += carpet + explained;
  }
  // On a grid finer than the sampling, the grid points between two points as sampled interpolate
  // between the same two counts: summed per grid point, every ion would be counted that many times
  // over, and a sparse carpet would count as many ions as a peak. The ions are counted per point as
  // sampled.
  const double perSample = countVariance * gridPointsPerSample();
  return math_xtra::poissonTailAtLeast(counted / perSample, expected / perSample);
}

bool PeakPicker::overDenserCarpet(uint32_t first, uint32_t last) const
{
  const std::vector<double>& carpets = countCarpets();
  const double whole = countCarpet();
  for (std::size_t at = first; at <= last && at < carpets.size(); ++at) {
    if (carpets[at] > kDenserCarpet * whole) return true;
  }
  return false;
}

void PeakPicker::signalChanged(uint32_t first, uint32_t last)
{
  if (m_supportReady) m_support.update(full().data(), first, last);
}

// ---- the candidate search --------------------------------------------------------------------

bool PeakPicker::choosesCharges(uint32_t position) const
{
  // Counts judged by their law hold a few ions at a candidate's top: its measured top and the peak
  // one isotope spacing from it are a count or two each, and point at the wrong charge as often as
  // at the right one (a doubly charged envelope of a few ions was taken for two singly charged
  // peaks, one at its second isotope). Every charge is refined there, as on coarse grids. A top of
  // many ions shows its charge as any profile does: refined at every charge, an envelope of
  // thousands of ions was fitted twice, the second beside the first.
  if (!m_chooseCharges) return false;
  if (!countLaw()) return true;
  const std::vector<double>& counts = this->counts();
  return position < counts.size() && counts[position] / countVariance() >= kIonsShowingCharge;
}

void PeakPicker::chooseCharges(uint32_t position, double sigmaExpected)
{
  const std::size_t count = scores().size();
  m_choosing = choosesCharges(position);
  if (!m_choosing) {
    m_wanted.assign(count, 1);
    return;
  }
  // The charge whose score named the position: the first of the largest there.
  std::size_t named = 0;
  for (std::size_t c = 1; c < count; ++c) {
    if (scores()[c][position] > scores()[named][position]) named = c;
  }
  m_charges.choose(*this, position, static_cast<int16_t>(minCharge() + static_cast<int16_t>(named)), sigmaExpected,
                   m_wanted, m_fromCentroids);
}

double PeakPicker::impliedSnRatio(uint32_t position, double sigmaExpected)
{
  // The charge whose score named the position (the first of the largest there) and the
  // template that scored it there.
  std::size_t named = 0;
  for (std::size_t c = 1; c < scores().size(); ++c) {
    if (scores()[c][position] > scores()[named][position]) named = c;
  }
  const int16_t z = static_cast<int16_t>(minCharge() + static_cast<int16_t>(named));
  const double mass = z * templateMz()[position];
  uint32_t first = 0;
  uint32_t last = 0;
  peakRange(mass, z, sigmaExpected, first, last, true);
  addModel(mass, z, sigmaExpected, 1.0, first, last, m_template);
  double energy = 0.0;
  double tallest = 0.0;
  for (const double t : m_template) {
    energy += t * t;
    tallest = std::max(tallest, t);
  }
  if (!(energy > 0.0)) return std::numeric_limits<double>::infinity();
  // The least-squares height of that template on the signal, as subtractPeak takes it.
  const double fitted = scores()[named][position] / energy;
  // A peak much narrower than the expected width matches the template poorly and fits far
  // taller than its score says: the height of the highest point within 1.5 expected widths
  // of the position, over the template's top, is taken where it is more.
  const double* mz = pointMz();
  const double* y = full().data();
  const uint32_t n = numPts();
  const double reach = 1.5 * sigmaExpected;
  const std::size_t lo = static_cast<std::size_t>(std::lower_bound(mz, mz + n, mz[position] - reach) - mz);
  const std::size_t hi = static_cast<std::size_t>(std::upper_bound(mz, mz + n, mz[position] + reach) - mz);
  double top = 0.0;
  for (std::size_t i = lo; i < hi; ++i) top = std::max(top, y[i]);
  return std::max(fitted, top / tallest) * m_snScale;
}

void PeakPicker::spendCandidate(uint32_t position, double sigmaExpected)
{
  // The positions within one expected standard deviation of the candidate's start the fit
  // within the same peak: their scores are set to 0 at every charge. A later subtraction that
  // reaches them scores them anew from the signal it leaves.
  const double* mz = pointMz();
  const uint32_t n = numPts();
  const uint32_t from = std::min(
      position, static_cast<uint32_t>(std::lower_bound(mz, mz + n, mz[position] - sigmaExpected) - mz));
  const uint32_t to = std::max(
      position, static_cast<uint32_t>(std::upper_bound(mz, mz + n, mz[position] + sigmaExpected) - mz) - 1);
  for (std::size_t c = 0; c < scores().size(); ++c) {
    std::fill(scores()[c].begin() + from, scores()[c].begin() + to + 1, 0.0);
    if (m_blocksReady) refreshBlockMaxima(c, from, to);
  }
}

void PeakPicker::throwIfCancelled() const
{
  if (m_cancel != nullptr && m_cancel->isSet()) throw TaskCancelledException();
}

void PeakPicker::initialScores(double sigmaExpected)
{
  const uint64_t n = numPts();
  std::vector<double>& templateMz = this->templateMz();
  for (uint64_t b = 0; b < 10; ++b) {
    const uint64_t from = n * b / 10;
    const uint64_t end = n * (b + 1) / 10;
    if (end <= from) continue;  // fewer than ten points: this block holds none
    const uint64_t to = end - 1;
    const uint64_t midpoint = n * (2 * b + 1) / 20;
    const double mz = mzAt(static_cast<double>(midpoint));
    for (int16_t z = minCharge(); z <= maxCharge(); ++z) {
      throwIfCancelled();
      updateScores(z * mz, z, sigmaExpected, static_cast<uint32_t>(midpoint), static_cast<uint32_t>(from),
                   static_cast<uint32_t>(to));
    }
    std::fill(templateMz.begin() + static_cast<std::ptrdiff_t>(from),
              templateMz.begin() + static_cast<std::ptrdiff_t>(to) + 1, mz);
  }
}

// Rebuilds the templates around `position` while the one in use there was made for an m/z
// too far from the position's own, then looks for the best position again.
void PeakPicker::refreshTemplates(uint32_t& position, double& mz, double sigmaExpected)
{
  const std::vector<double>& coeffs = axisCoeffs();
  const double c1 = coeffs.size() > 1 ? coeffs[1] : 0.0;
  std::vector<double>& templateMz = this->templateMz();
  const uint32_t n = numPts();
  // Each pass settles the templates around a new best position; the bound only guards a
  // degenerate axis against endless passes.
  for (uint32_t pass = 0; pass < n; ++pass) {
    if (!(std::sqrt(mz) * c1 < std::fabs(templateMz[position] - mz))) return;
    throwIfCancelled();
    const double* pointMz = this->pointMz();
    // On a grid fine for the expected width, only the positions whose template of charge 1
    // would reach the candidate's own envelope take the new template: the others keep theirs
    // until a candidate of their own asks for a better one. The walks below stop at that reach,
    // so that they read only the points that may take the template.
    uint32_t downLimit = position;
    uint32_t upLimit = n - 1 - position;
    if (m_localTemplates) {
      uint32_t reachFirst = 0;
      uint32_t reachLast = 0;
      peakRange(mz, 1, sigmaExpected, reachFirst, reachLast, true);
      downLimit = position - std::min(reachFirst, position);
      upLimit = std::min(upLimit, std::max(reachLast, position) - position);
    }
    // Out from the position while the next point is nearer to mz than to the m/z of the
    // template of the point before it.
    const uint32_t left = position - static_cast<uint32_t>(signal_kernels::nearerStepsDown(
                                         pointMz, templateMz.data(), mz, position, downLimit));
    const uint32_t right = position + static_cast<uint32_t>(signal_kernels::nearerStepsUp(
                                          pointMz, templateMz.data(), mz, position, upLimit));
    for (int16_t z = minCharge(); z <= maxCharge(); ++z) updateScores(z * mz, z, sigmaExpected, position, left, right);
    std::fill(templateMz.begin() + left, templateMz.begin() + right + 1, mz);
    position = bestScoreIndex();
    mz = mzAt(position);
  }
}

double PeakPicker::envelopeShareAt(const Peak& peak, double mz, double step, std::vector<double>& terms)
{
  const int z = std::abs(static_cast<int>(peak.charge));
  if (z == 0 || !(peak.sigma > 0.0)) return 0.0;
  const std::size_t n = isotopeEnvelope(peak.mz * z, terms);
  if (n == 0) return 0.0;
  const double tallest = *std::max_element(terms.begin(), terms.begin() + static_cast<std::ptrdiff_t>(n));
  if (!(tallest > 0.0)) return 0.0;
  // Half the width at half height, in units of the standard deviation: sqrt(2 ln 2).
  const double kHalfWidthPerSigma = 1.1774100225154747;
  // A peak sampled every `step` is placed no closer than half a step, however narrow its fit.
  const double sampled = 0.5 * step / kHalfWidthPerSigma;
  double best = 0.0;
  // Where the grid samples the isotope spacing with fewer than four points, the fit may place the
  // monoisotopic peak one isotope too high: the position one below it counts with its share.
  const bool coarse = step > 0.25 * kIsotopeSpacing / z;
  for (int kk = coarse ? -1 : 0; kk < static_cast<int>(n); ++kk) {
    const std::size_t k = static_cast<std::size_t>(std::max(kk, 0));
    const double share = terms[k] / tallest;
    if (share < kMinTermShare) continue;
    const double s =
        std::max(std::sqrt(peak.sigma * peak.sigma + static_cast<double>(k) * kIsotopeVariance), sampled);
    const double d = mz - (peak.mz + static_cast<double>(kk) * kIsotopeSpacing / z);
    if (std::abs(d) > kHalfWidthPerSigma * s) continue;
    best = std::max(best, share * std::exp(-0.5 * d * d / (s * s)));
  }
  return best;
}

void PeakPicker::assignTargets(const SignalPeak& candidate, uint32_t& assigned, const EventSocketPtr& log)
{
  std::vector<TargetEntry>& entries = targets();
  const double mz = candidate.peak.mz;
  const double tol = mzTolerance();
  auto it = std::lower_bound(entries.begin(), entries.end(), mz - tol,
                             [](const TargetEntry& e, double value) { return e.mz < value; });
  // The signal's sampling step where the candidate lies.
  const double step = candidate.last_idx > candidate.first_idx
                          ? (mzAt(candidate.last_idx) - mzAt(candidate.first_idx)) /
                                static_cast<double>(candidate.last_idx - candidate.first_idx)
                          : 0.0;
  for (; it != entries.end() && it->mz <= mz + tol; ++it) {
    if (m_targetsInEnvelope) {
      // Only an envelope with a peak at the target takes it; of two, the one that gives more
      // signal there (its height times its share at the target).
      const double given = candidate.peak.snRatio * envelopeShareAt(candidate.peak, it->mz, step, m_targetTerms);
      if (!(given > 0.0)) continue;
      const bool held = it->peak.holdsPeak();
      if (held && it->peak.peak.snRatio * envelopeShareAt(it->peak.peak, it->mz, step, m_targetTerms) >= given) {
        continue;
      }
      it->peak = SignalPeak(candidate.first_idx, candidate.last_idx);
      it->peak.peak = candidate.peak;
      if (!held) ++assigned;
      logIf(log, PAL::LogEvent::kDebug2,
            [&] { return PAL::Message(held ? 0x4C030060 : 0x4C03005F).arg(it->mz, 12, 'g'); });
      continue;
    }
    if (!it->peak.holdsPeak()) {
      it->peak = SignalPeak(candidate.first_idx, candidate.last_idx);
      it->peak.peak = candidate.peak;
      ++assigned;
      logIf(log, PAL::LogEvent::kDebug2, [&] { return PAL::Message(0x4C03005F).arg(it->mz, 12, 'g'); });
    } else if (it->peak.peak.snRatio < candidate.peak.snRatio) {
      it->peak = SignalPeak(candidate.first_idx, candidate.last_idx);
      it->peak.peak = candidate.peak;
      logIf(log, PAL::LogEvent::kDebug2, [&] { return PAL::Message(0x4C030060).arg(it->mz, 12, 'g'); });
    }
  }
}

double PeakPicker::firstModelRho(std::size_t k, double mz, double startMz, double startSigma, double sigmaExpected)
{
  const int16_t z = static_cast<int16_t>(minCharge() + static_cast<int16_t>(k));
  // The range the refinement's rho is measured over, and the one its first model covers.
  uint32_t first = 0;
  uint32_t last = 0;
  peakRange(z * mz, z, sigmaExpected, first, last, true);
  uint32_t from = 0;
  uint32_t to = 0;
  peakRange(z * startMz, z, startSigma, from, to, true);
  const double score = matchScore(z * startMz, z, startSigma, from, to);
  const double norm = math_xtra::euclideanNorm(full().data() + first, full().data() + last + 1);
  return norm > 0.0 ? score / norm : 0.0;
}

PAL::SmartPtr<PeakPicker::SignalPeaks> PeakPicker::fitPeaks(const Spectrum& spectrum, const ProcOpts& options,
                                                            const FeatureFlags& features, const CancelFlag& cancel,
                                                            const EventSocketPtr& log, const ProgressPtr& progress)
{
  PAL::SmartPtr<SignalPeaks> result(new SignalPeaks());
  // The work of this fit joins the process's totals however it ends.
  struct WorkTotals {
    const Signal& signal;
    const FitWork before;
    ~WorkTotals()
    {
      const FitWork& now = signal.fitWork();
      addFitWork(FitWork{now.models - before.models, now.trials - before.trials, now.recalled - before.recalled,
                         now.positions - before.positions});
    }
  } workTotals{*this, fitWork()};
  const bool refine = options.refineFlag();
  const bool retain = features.retainFitData();
  m_fromCentroids = spectrum.fromCentroids();
  if (refine) {
    const RefineParams& p = refineParams();
    logIf(log, PAL::LogEvent::kDebug1, [&] {
      return PAL::Message(0x4C030030).arg(p.fRedn).arg(p.step).arg(p.eps).arg(static_cast<int>(p.maxFn));
    });
  } else {
    logIf(log, PAL::LogEvent::kDebug1, [] { return PAL::Message(0x4C03002F); });
  }
  const double sigmaExpected = options.expectedPeakWidth() * kSigmaPerFwhm;
  const double sigmaMin = options.minPeakWidth() * kSigmaPerFwhm;
  const double sigmaMax = options.maxPeakWidth() * kSigmaPerFwhm;
  logIf(log, PAL::LogEvent::kDebug1, [&] {
    return PAL::Message(0x4C030027)
        .arg(options.filteringThreshold())
        .arg(options.filteringMinSNRatio())
        .arg(options.minPeakWidth())
        .arg(options.maxPeakWidth());
  });

  // Charge range.
  const ScanType scanType = spectrum.scanType();
  int32_t maxZ = std::abs(static_cast<int32_t>(options.maxPeakCharge(scanType)));
  if (scanType.isMsLevelAtLeast(2) && options.usePrecursorAsMaxCharge(scanType)) {
    maxZ = std::abs(static_cast<int32_t>(spectrum.precursorCharge()));
  }
  const int32_t minZ = 1;
  if (!(1 <= minZ && minZ <= maxZ && maxZ <= 40)) fail(L"Invalid min/max charge state", __LINE__);
  setChargeRange(static_cast<int16_t>(minZ), static_cast<int16_t>(maxZ));
  logIf(log, PAL::LogEvent::kDebug1, [&] { return PAL::Message(0x4C030025).arg(maxZ); });
  const bool negative = scanType.ionPolarity == raxoIonPolarityNeg;
  const std::size_t chargeCount = static_cast<std::size_t>(maxZ - minZ + 1);

  const uint32_t n = numPts();
  // The buffers of a large signal take a while to clear, and longer when first touched: the
  // cancel request is read as they grow.
  const std::function<void()> poll = [&cancel] {
    if (cancel.isSet()) throw TaskCancelledException();
  };
  templateMz().clear();
  math_xtra::resizePolled(templateMz(), n, poll);
  scores().resize(chargeCount);
  for (std::vector<double>& values : scores()) {
    values.clear();
    math_xtra::resizePolled(values, n, poll);
  }
  m_mass.assign(chargeCount, 0.0);
  m_sigma.assign(chargeCount, sigmaExpected);
  m_rho.assign(chargeCount, 0.0);
  std::fill(std::begin(m_snRing), std::end(m_snRing), 0.0);
  m_snSum = 0.0;

  struct InUse {
    bool& ready;
    InUse(bool& flag, bool use) : ready(flag) { ready = use; }
    ~InUse() { ready = false; }
  };
  struct CancelInUse {
    const CancelFlag*& slot;
    CancelInUse(const CancelFlag*& s, const CancelFlag& cancel) : slot(s) { slot = &cancel; }
    ~CancelInUse() { slot = nullptr; }
  } cancelInUse(m_cancel, cancel);
  throwIfCancelled();
  if (m_sparse) m_support.rebuild(full().data(), n);
  InUse supportInUse(m_supportReady, m_sparse);
  throwIfCancelled();
  // The scores hold 0 throughout: the first scoring keeps the block maxima from there on.
  clearBlockMaxima();
  throwIfCancelled();
  // A grid fine for the expected width (as CandidateCharges judges it) rebuilds templates only
  // about each candidate; on a coarser one a new template takes every position nearer to it.
  {
    const double span = n > 1 ? pointMz()[n - 1] - pointMz()[0] : 0.0;
    const double step = n > 1 ? span / static_cast<double>(n - 1) : 0.0;
    const bool fine = step > 0.0 && sigmaExpected / kSigmaPerFwhm >= CandidateCharges::kMinWidthSteps * step;
    m_localTemplates = m_localRefresh && fine;
    // On counts of ions the end applies on a coarse grid too, nearer the bottom: a template's
    // height there sums several points as sampled and reads less surely. Only where single ions
    // are common (Spectrum::singleIonsCommon): an instrument's rounded floor that reaches 1 at a
    // few points is counted too, and on its wide peaks the end lost weak envelopes.
    const bool counts = countVariance() > 0.0 && spectrum.singleIonsCommon();
    m_stopHopeless = m_stopRule && (fine || counts);
    m_hopelessShare = fine ? kHopelessShare : kCoarseCountsHopelessShare;
    m_polishWinner = m_polishRule && fine;
    m_boundForward = m_boundRule && fine;
    m_weakOneCharge = m_polishRule && fine;
  }
  InUse blocksInUse(m_blocksReady, true);
  initialScores(sigmaExpected);
  const bool haveTargets = !targets().empty();
  if (haveTargets) {
    logIf(log, PAL::LogEvent::kDebug1,
          [&] { return PAL::Message(0x4C03005E).arg(static_cast<unsigned int>(targets().size())); });
  }

  const uint32_t maxIterations = options.maxIterations();
  PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(progress, maxIterations, 5));
  const double minRho = options.filteringThreshold();
  const double minSn = options.filteringMinSNRatio();
  uint32_t assigned = 0;
  std::vector<double> fit;

  m_ranksUsed = 0;
  for (uint32_t rank = 1; rank <= maxIterations; ++rank) {
    m_ranksUsed = rank;
    std::fill(m_sigma.begin(), m_sigma.end(), sigmaExpected);
    uint32_t position = bestScoreIndex();
    double mz = mzAt(position);
    refreshTemplates(position, mz, sigmaExpected);
    // The best candidate left is the strongest the search will see: when the height its score
    // implies stands far under the minimum signal-to-noise ratio, no candidate left can be
    // kept, and the fit ends here rather than refining the weak ones the stop rule waits for.
    const double implied = (m_stopHopeless || m_weakOneCharge) && minSn > 0.0
                               ? impliedSnRatio(position, sigmaExpected)
                               : std::numeric_limits<double>::infinity();
    if (m_stopHopeless && implied < m_hopelessShare * minSn) {
      m_ranksUsed = rank - 1;
      break;
    }

    // Fit mass and width for every charge the candidate's points point at (all of them
    // without the choice); the lowest charge of the best rho wins.
    chooseCharges(position, sigmaExpected);
    // A candidate whose score implies a height under the minimum signal-to-noise ratio is
    // hardly ever kept: it is refined first only at the charge whose score named it, where that
    // is one of the charges chosen. The score is taken at the expected width and the named
    // charge's template: a wide or crowded envelope's score names a charge that is not its own
    // and implies less than its fit reaches. Where the fit at the named charge comes near
    // enough to the minimum, the other charges chosen are refined too (see below).
    std::size_t weakNamed = chargeCount;
    if (m_weakOneCharge && implied < minSn) {
      std::size_t named = 0;
      for (std::size_t c = 1; c < chargeCount; ++c) {
        if (scores()[c][position] > scores()[named][position]) named = c;
      }
      if (m_wanted[named] != 0) {
        m_chosen = m_wanted;
        weakNamed = named;
        std::fill(m_wanted.begin(), m_wanted.end(), 0);
        m_wanted[named] = 1;
      }
    }
    // The refinement starts from the candidate's top as its points show it (its m/z between
    // the points and its width at half height) where the choice measured one near the
    // position; else from the position and the expected width.
    double startMz = mz;
    double startSigma = sigmaExpected;
    if (m_choosing && m_charges.top().found && std::fabs(m_charges.top().mz - mz) < sigmaExpected) {
      startMz = m_charges.top().mz;
      startSigma = std::min(std::max(m_charges.top().fwhm * kSigmaPerFwhm, sigmaMin), sigmaMax);
    }
    std::size_t winner = chargeCount;
    // Where the winner alone is polished, each charge's refinement ends after its forward
    // differences; the winner is then refined again from its start with both passes if it may
    // be kept, recalling the points of its forward differences (the same fit as both passes
    // from the start give, for the trials of its central differences).
    const bool polishWinner = refine && m_polishWinner;
    const math_xtra::MinimiserPasses passes =
        polishWinner ? math_xtra::MinimiserPasses::kForward : math_xtra::MinimiserPasses::kBoth;
    // One memory of the refinement's values per charge, for both of its calls.
    if (polishWinner) m_memories.assign(chargeCount, RefineObjective::Memory(RefineObjective::kLongRecall));
    // A charge's forward differences end where they move to a model whose height stands under
    // kBoundShare of the minimum: such a fit is not polished, and a refusal (S/N under the
    // minimum) is not worth the rest of its refinement.
    const double heightBound = polishWinner && m_boundForward && minSn > 0.0 && m_snScale > 0.0
                                   ? kBoundShare * minSn / m_snScale
                                   : 0.0;
    auto refineFrom = [&](std::size_t k, math_xtra::MinimiserPasses which) {
      const int16_t z = static_cast<int16_t>(minZ + static_cast<int32_t>(k));
      uint32_t first = 0;
      uint32_t last = 0;
      peakRange(z * mz, z, sigmaExpected, first, last, true);
      m_rho[k] = refine ? refineFit(first, last, sigmaMin, sigmaMax, z, m_mass[k], m_sigma[k], which,
                                    polishWinner ? &m_memories[k] : nullptr,
                                    which == math_xtra::MinimiserPasses::kForward ? heightBound : 0.0)
                        : searchFit(first, last, sigmaMin, sigmaMax, z, m_mass[k], m_sigma[k]);
    };
    auto refineAt = [&](std::size_t k) {
      m_mass[k] = static_cast<double>(minZ + static_cast<int32_t>(k)) * startMz;
      m_sigma[k] = startSigma;
      refineFrom(k, passes);
    };
    // On centroids, the charges deferred by the choice are refined after the others, and only
    // where none of those settled.
    const std::vector<uint8_t>& deferred = m_charges.deferred();
    const bool defer = m_fromCentroids && m_choosing && deferred.size() == chargeCount;
    // The height of the model of charge k where its refinement ended, in units of the
    // signal-to-noise ratio: from the refinement's memory (which holds the end point, its last
    // improvement), else from the model itself.
    auto endSnRatio = [&](std::size_t k) {
      const int16_t z = static_cast<int16_t>(minZ + static_cast<int32_t>(k));
      double height = 0.0;
      const RefineObjective::Kept* end =
          polishWinner ? RefineObjective::recall(m_memories[k], m_mass[k], m_sigma[k]) : nullptr;
      if (end != nullptr) {
        height = end->norm2 > 0.0 ? end->score / std::sqrt(end->norm2) : 0.0;
      } else {
        uint32_t first = 0;
        uint32_t last = 0;
        peakRange(m_mass[k], z, m_sigma[k], first, last, true);
        double dot = 0.0;
        double norm2 = 0.0;
        modelProducts(m_mass[k], z, m_sigma[k], first, last, dot, norm2, m_unitModel);
        height = norm2 > 0.0 ? dot / norm2 : 0.0;
      }
      return height * m_snScale;
    };
    // A weak candidate whose fit at its named charge reaches kHopelessShare of the minimum may
    // be kept after all, at that charge or another: every charge chosen is then refined, as for
    // any other candidate (the named one again from its memory, for no trial).
    const int weakRounds = weakNamed < chargeCount ? 2 : 1;
    for (int round = 0; round < weakRounds; ++round) {
      if (round == 1) {
        if (endSnRatio(weakNamed) < kHopelessShare * minSn) break;
        m_wanted = m_chosen;
      }
      bool settled = false;
      for (std::size_t k = 0; k < chargeCount; ++k) {
        if (m_wanted[k] == 0 || (defer && deferred[k] != 0)) continue;
        refineAt(k);
        settled = settled || m_rho[k] >= kSettledRho;
      }
      if (defer) {
        // The best fit at a charge not deferred: where it settles, a deferred charge is refined
        // only if its first model (at the candidate's top and width, where its refinement starts)
        // already matches the points as well: its refinement can only raise that, and would win.
        // On a low-mass envelope, nearly all in its first isotope, a fit at twice its charge
        // settles too, and a stray point a quarter from the top (noise, a neighbouring envelope)
        // names that charge as the envelope's own.
        double own = 0.0;
        for (std::size_t k = 0; k < chargeCount; ++k) {
          if (m_wanted[k] != 0 && deferred[k] == 0) own = std::max(own, m_rho[k]);
        }
        for (std::size_t k = 0; k < chargeCount; ++k) {
          if (m_wanted[k] == 0 || deferred[k] == 0) continue;
          if (settled && firstModelRho(k, mz, startMz, startSigma, sigmaExpected) < own) {
            m_wanted[k] = 0;
          } else {
            refineAt(k);
          }
        }
      }
    }
    // The lowest charge of the best rho.
    for (std::size_t k = 0; k < chargeCount; ++k) {
      if (m_wanted[k] == 0) continue;
      if (winner == chargeCount || m_rho[k] > m_rho[winner]) winner = k;
    }
    if (winner == chargeCount) fail(L"No charge to fit", __LINE__);
    // The winner is polished unless the height of its model already stands so far under the
    // minimum signal-to-noise ratio that no polish could make it a peak.
    if (polishWinner) {
      const int16_t z = static_cast<int16_t>(minZ + static_cast<int32_t>(winner));
      // The height of the model where the forward differences ended.
      if (!(endSnRatio(winner) < kPolishShare * minSn)) {
        m_mass[winner] = static_cast<double>(z) * startMz;
        m_sigma[winner] = startSigma;
        refineFrom(winner, math_xtra::MinimiserPasses::kBoth);
      }
    }
    const int16_t w = static_cast<int16_t>(minZ + static_cast<int32_t>(winner));
    const double massW = m_mass[winner];
    const double sigmaW = m_sigma[winner];

    uint32_t first = 0;
    uint32_t last = 0;
    peakRange(massW, w, sigmaW, first, last, true);
    double height = 0.0;
    double area = 0.0;
    const bool subtracted = subtractPeak(massW, w, sigmaW, first, last, retain, height, area, fit);
    // How far the candidate stands out of the noise of the points as measured; the floor under it
    // (no baseline subtracted) then gives up what the subtracted model took.
    double significance = 0.0;
    double floorHeight = 0.0;
    double byChance = std::numeric_limits<double>::quiet_NaN();
    if (subtracted) {
      byChance = countsByChance(first, last, height);
      if (std::isnan(byChance)) significance = measuredSignificance(first, last, height);
      floorHeight = takeFloor(first, last, height);
    }
    if (!subtracted) {
      // No model mass inside the range (an end of the signal): clear up to 2 m/z into it.
      if (first == 0) {
        last = std::max(last, floorIndexOf(firstMz() + 2.0));
      } else {
        if (last != n - 1) fail(L"Peak has no signal within range", __LINE__);
        first = std::min(first, floorIndexOf(lastMz() - 2.0));
      }
      logIf(log, PAL::LogEvent::kDebug2,
            [&] { return PAL::Message(0x4C030068).arg(mzAt(first), 12, 'g').arg(mzAt(last), 12, 'g'); });
      std::fill(full().begin() + first, full().begin() + last + 1, 0.0);
      if (!floorLevel().empty()) std::fill(floorLevel().begin() + first, floorLevel().begin() + last + 1, 0.0);
      signalChanged(first, last);
      fit.clear();
    }
    // A finite height whose area in intensity units the double cannot hold.
    if (std::isfinite(height) && !std::isfinite(area)) {
      throw PAL::AppError(kIntensityHresult, PAL::Message(kIntensityMessageId).arg(area, 8, 'g').arg(sd(), 8, 'g'),
                          __LINE__, kSource);
    }
    if (std::isnan(height)) fail(L"height is NaN", __LINE__);
    if (std::isnan(area)) fail(L"intensity is NaN", __LINE__);

    SignalPeak candidate(first, last);
    Peak& peak = candidate.peak;
    peak.mz = massW / w;
    peak.area = area * m_areaScale;
    peak.sigma = sigmaW;
    peak.rho = m_rho[winner];
    peak.snRatio = height * m_snScale;
    peak.rank = rank;
    peak.selector = 0;
    peak.setCharge(negative ? static_cast<int16_t>(-w) : w);
    logIf(log, PAL::LogEvent::kDebug1, [&] {
      return PAL::Message(0x4C030026)
          .arg(rank)
          .arg(peak.mz, 12, 'g')
          .arg(peak.charge)
          .arg(peak.rho, 12, 'g')
          .arg(peak.snRatio, 12, 'g')
          .arg(peak.sigma * kFwhmPerSigma, 12, 'g');
    });

    // A peak outside the measured m/z range (in the extension past the last point) was never
    // measured.
    const bool measured = measuredFirstMz() <= peak.mz && peak.mz <= measuredLastMz();
    // A peak stands out of the noise of the points as measured (measuredSignificance): a floor,
    // a stretch where points were left out or a carpet of stray ions fitted as a broad envelope
    // does not, however many points a width holds and whatever its signal-to-noise ratio.
    // On small counts of ions the one test is the chance that the carpet and the envelopes fitted
    // before count as many ions as the candidate's points (countsByChance), whatever the floor.
    const bool aboveFloor = !(floorHeight >= kFloorShare * height) || (height - floorHeight) * m_snScale >= minSn;
    const bool standsOut = std::isnan(byChance) ? aboveFloor && significance >= kStandsOut
                                                : byChance <= kChanceOfAFalsePeak * gridPointsPerSample() /
                                                                  static_cast<double>(n);
    const bool accepted = measured && peak.rho >= minRho && peak.snRatio >= minSn && standsOut &&
                          sigmaMin <= sigmaW && sigmaW <= sigmaMax;
    if (accepted) {
      if (!candidate.holdsPeak()) fail(L"Undefined signal peak", __LINE__);
      PAL::SmartPtr<SignalPeak> kept(new SignalPeak(first, last));
      kept->peak = peak;
      if (retain) {
        if (fit.size() != static_cast<std::size_t>(last) - first + 1) fail(L"Missing or mismatched fit data", __LINE__);
        kept->fit.swap(fit);
      }
      result->push_back(kept);
      if (haveTargets) {
        assignTargets(candidate, assigned, log);
        if (assigned == targets().size()) {
          logIf(log, PAL::LogEvent::kDebug1, [] { return PAL::Message(0x4C030061); });
          break;
        }
      }
    } else {
      logIf(log, PAL::LogEvent::kDebug2, [&] { return PAL::Message(0x4C03002A).arg(rank); });
    }

    // Stop when the last 20 candidates average below the minimum signal-to-noise ratio. A
    // candidate that counts no more ions than the carpet and the envelopes fitted before would give
    // by chance counts with the signal-to-noise ratio its chance supports (the normal deviate whose
    // tail it is), not with that of the model fitted over the carpet: else a run of such candidates
    // keeps the fit going long after the last peak. Only over the spectrum's own carpet: where the
    // carpet about the candidate is denser (a hump of stray ions, as chemical noise makes at low
    // m/z), the candidates over it, refused one after another, rank above weak envelopes elsewhere
    // and, counted low, ended the fit before any of those; they count as before. Candidates refused
    // by the other tests count as before.
    const bool refusedByChance = subtracted && !std::isnan(byChance) && !standsOut && !overDenserCarpet(first, last);
    const double ringSn = refusedByChance ? std::min(peak.snRatio, chanceSnRatio(byChance)) : peak.snRatio;
    double& slot = m_snRing[(rank - 1) % kSnRing];
    m_snSum += ringSn - slot;
    slot = ringSn;
    if (rank >= kSnRing && m_snSum < kSnRing * minSn) break;

    // Rescore the positions under the subtracted peak.
    const uint32_t q = floorIndexOf(peak.mz);
    const double mzq = mzAt(q);
    for (int16_t z = minCharge(); z <= maxCharge(); ++z) updateScores(z * mzq, z, sigmaExpected, q, first, last);
    std::fill(templateMz().begin() + first, templateMz().begin() + last + 1, mzq);
    // A fit that wandered off its candidate (to a peak beside it) left the candidate's scores as
    // they were: the search would come back to it and fit it the same way until the stop rule
    // for weak candidates ended the spectrum's fit. The candidate is spent.
    if (position < first || position > last) spendCandidate(position, sigmaExpected);

    if (cancel.isSet()) throw TaskCancelledException();
    node->step(1);
  }
  node->setPosition(maxIterations);
  return result;
}

// ---- width outliers and the result collection ------------------------------------------------

bool PeakPicker::mergesIsotopes(const Peak& peak)
{
  const int charge = std::abs(static_cast<int>(peak.charge));
  if (charge == 0 || charge == std::abs(static_cast<int>(kUnknownCharge))) return false;
  return peak.width() * static_cast<double>(charge) >= Signal::kIsotopeSpacing && peak.rho < kSettledRho;
}

std::vector<bool> PeakPicker::chargesResolved(const SignalPeaks& peaks)
{
  std::vector<std::size_t> settled;
  std::vector<std::size_t> merged;
  for (const SignalPeakPtr& p : peaks) {
    const int charge = std::abs(static_cast<int>(p->peak.charge));
    if (charge == 0 || charge == std::abs(static_cast<int>(kUnknownCharge)) || p->peak.rho < kSettledRho) continue;
    const std::size_t z = static_cast<std::size_t>(charge);
    if (settled.size() <= z) {
      settled.resize(z + 1, 0);
      merged.resize(z + 1, 0);
    }
    ++settled[z];
    if (p->peak.width() * static_cast<double>(charge) >= Signal::kIsotopeSpacing) ++merged[z];
  }
  std::vector<bool> resolved(settled.size(), true);
  for (std::size_t z = 0; z < settled.size(); ++z) resolved[z] = !(settled[z] >= 3 && 2 * merged[z] >= settled[z]);
  return resolved;
}

void PeakPicker::rejectWidthOutliers(SignalPeaks& peaks, double lo, double hi)
{
  std::vector<const Peak*> band;
  for (const SignalPeakPtr& p : peaks) {
    if (lo <= p->peak.sigma && p->peak.sigma <= hi) band.push_back(&p->peak);
  }
  const std::size_t a = band.size();
  if (a < 4) return;
  std::stable_sort(band.begin(), band.end(), [](const Peak* x, const Peak* y) { return x->mz < y->mz; });
  const std::size_t h = a / 2;
  const std::size_t hUp = (a + 1) / 2;
  std::vector<double> values;
  values.reserve(a);
  for (std::size_t i = 0; i < h; ++i) {
    const double dx = band[i + hUp]->mz - band[i]->mz;
    // Two peaks at one m/z give no slope; leave the pair out.
    if (dx != 0.0) values.push_back((band[i + hUp]->sigma - band[i]->sigma) / dx);
  }
  const double slope = values.empty() ? 0.0 : medianOf(values);
  values.clear();
  for (const Peak* p : band) values.push_back(p->sigma - slope * p->mz);
  const double intercept = medianOf(values);
  values.clear();
  for (const Peak* p : band) values.push_back(std::fabs(p->sigma - (slope * p->mz + intercept)));
  const double spread = medianOf(values);
  // Half the band or more lies exactly on the line: there is no spread to measure
  // outliers against, so nothing is rejected.
  if (!(spread > 0.0)) return;
  for (const SignalPeakPtr& p : peaks) {
    const double residual = std::fabs(p->peak.sigma - (slope * p->peak.mz + intercept));
    if (residual / spread * kMadFactor >= 3.0) p->peak.rejected = true;
  }
}

bool PeakPicker::regriddable(const Spectrum& spectrum)
{
  return (spectrum.format() == 2 || spectrum.format() == 3) && spectrum.gridState() == 0 &&
         spectrum.points().size() >= 2;
}

namespace {

// A copy of the spectrum's points, of its format and with its gap record, to be put on a grid
// (grid state 1).
PAL::SmartPtr<Spectrum> copyToRegrid(const Spectrum& spectrum, const EventSocketPtr& log)
{
  return spectrum.part(0, spectrum.points().size(), 1, 0.0, log);
}

}  // namespace

PAL::SmartPtr<Spectrum> PeakPicker::regriddedCopy(const Spectrum& spectrum, const CancelFlag& cancel,
                                                  const EventSocketPtr& log)
{
  PAL::SmartPtr<Spectrum> copy = copyToRegrid(spectrum, log);
  copy->prepare(log, &cancel);
  return copy;
}

bool PeakPicker::splitGrid(const Spectrum& spectrum)
{
  return spectrum.isPrepared() && spectrum.format() == 1 && spectrum.gridState() == 1 && spectrum.stepping() > 0.0;
}

bool PeakPicker::denserThanFit(const Spectrum& spectrum, const ProcOpts& options)
{
  const SpectrumPoints& points = spectrum.points();
  if (points.size() < 2) return false;
  const double span = points.back().mz - points.front().mz;
  if (!(span > 0.0)) return false;
  return static_cast<double>(points.size() - 1) / span * options.expectedPeakWidth() > kFitPointsPerWidth;
}

PAL::SmartPtr<Spectrum> PeakPicker::fitGridCopy(const Spectrum& spectrum, const ProcOpts& options,
                                                const CancelFlag& cancel, const EventSocketPtr& log)
{
  PAL::SmartPtr<Spectrum> copy = copyToRegrid(spectrum, log);
  copy->prepareOnGrid(log, options.expectedPeakWidth() / kFitPointsPerWidth, &cancel);
  return copy;
}

void PeakPicker::gather(const Spectrum& spectrum, const ProcOpts& options, const FeatureFlags& features,
                        double tolerance, std::vector<TargetMzEntry>& targets, const CancelFlag& cancel,
                        const EventSocketPtr& log, const ProgressPtr& progress, double coarsening, Gathered& all)
{
  // A grid split at its gaps, or a profile taken as its points lie whose regrid would be split
  // there (a gap that would cost more grid points than the measured points justify): each piece
  // is fitted alone (with the targets that can reach it), so that nothing is fitted, and
  // nothing costs, where nothing was measured.
  std::vector<std::size_t> starts;
  if (splitGrid(spectrum)) {
    const SpectrumPoints& points = spectrum.points();
    const double apart = 1.5 * spectrum.stepping();
    for (std::size_t i = 1; i < points.size(); ++i) {
      if (points[i].mz - points[i - 1].mz > apart) starts.push_back(i);
    }
  } else if (regriddable(spectrum)) {
    const double step = 1.0 / spectrum.options().regriddingPointsPerDa(spectrum.scanType());
    starts = spectrum.costlyGaps(step, step);
  }
  if (!starts.empty()) {
    const SpectrumPoints& points = spectrum.points();
    starts.push_back(points.size());
    std::size_t begin = 0;
    for (const std::size_t end : starts) {
      const std::size_t from = begin;
      const double first = points[begin].mz;
      const double last = points[end - 1].mz;
      begin = end;
      std::vector<TargetMzEntry> reach;
      for (const TargetMzEntry& target : targets) {
        if (target.mz >= first - tolerance - 1.0 && target.mz <= last + tolerance + 1.0) reach.push_back(target);
      }
      if (!targets.empty() && reach.empty()) continue;
      // Each piece keeps the stretches of the gap record that lie within it.
      const PAL::SmartPtr<Spectrum> piece =
          spectrum.part(from, end, 0, spectrum.format() == 1 ? spectrum.stepping() : 0.0, EventSocketPtr());
      piece->prepare(log, &cancel);
      gather(*piece, options, features, tolerance, reach, cancel, log, progress, coarsening, all);
    }
    return;
  }
  // More points per expected width than the fit needs: the fit's work grows with the points
  // under each template, so it runs on a grid of kFitPointsPerWidth points per expected width.
  // Each point of that grid stands for `coarsening` points as sampled: the peaks' areas are given
  // as the points as sampled would give them (the area sums the points), and their
  // signal-to-noise ratios against the noise level of the points as sampled (estimated as the
  // fit on every point would, which costs a pass over them, not a fit), as the fit on every
  // point gives them. Where that estimate cannot be made, the noise of a mean of f points is
  // taken as 1/sqrt(f) of theirs.
  if (coarsening == 1.0 && denserThanFit(spectrum, options)) {
    const SpectrumPoints& points = spectrum.points();
    const double perPoint = static_cast<double>(points.size() - 1) / (points.back().mz - points.front().mz) *
                            options.expectedPeakWidth() / kFitPointsPerWidth;
    // Two steps: the noise level of the points as sampled and the copy, then the copy's fit.
    const PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(progress, 2, 50));
    double sampledNoise = 0.0;
    {
      // A signal of its own, whose full-size arrays are freed before the copy is made and fitted.
      Signal sampled(refineParams());
      try {
        std::vector<TargetMzEntry> none;
        sampled.prepare(spectrum, options, 0.0, none, log, &cancel);
        if (sampled.numPts() > 0) sampledNoise = sampled.sd();
      } catch (const PAL::AppError&) {
      }
    }
    const PAL::SmartPtr<Spectrum> coarse = fitGridCopy(spectrum, options, cancel, log);
    node->step();
    struct SampledNoise {
      PeakPicker& picker;
      ~SampledNoise() { picker.m_sampledNoise = 0.0; }
    } inUse{*this};
    m_sampledNoise = sampledNoise;
    gather(*coarse, options, features, tolerance, targets, cancel, log, node, std::max(perPoint, 1.0 + 1e-9), all);
    return;
  }
  try {
    prepare(spectrum, options, tolerance, targets, log, &cancel);
  } catch (const PAL::AppError& error) {
    const std::exception_ptr axisFailure = std::current_exception();
    // A profile taken as its points lie (format 2 or 3, grid state 0) whose m/z axis cannot
    // be modelled (a zero-flanked profile: runs of points with gaps between them) is fitted on
    // the linear grid it is regridded to, as the same points are when their source asks for
    // regridding.
    if (error.hresult() != kAxisHresult || !regriddable(spectrum)) throw;
    // A regridded copy that cannot be made or fitted either (an m/z range no grid can hold)
    // reports the axis failure of the points as delivered, not an error of the copy's own.
    try {
      const PAL::SmartPtr<Spectrum> regridded = regriddedCopy(spectrum, cancel, log);
      gather(*regridded, options, features, tolerance, targets, cancel, log, progress, coarsening, all);
    } catch (const PAL::AppError& copyError) {
      if (copyError.hresult() == kAxisHresult || copyError.hresult() == GridCeiling::kHresult) {
        std::rethrow_exception(axisFailure);
      }
      throw;
    }
    return;
  }
  if (numPts() == 0) return;
  all.fitted = true;
  struct Scales {
    PeakPicker& picker;
    ~Scales() { picker.m_areaScale = picker.m_snScale = 1.0; }
  } scales{*this};
  m_areaScale = coarsening;
  m_snScale = m_sampledNoise > 0.0 ? coarsening * sd() / m_sampledNoise : std::sqrt(coarsening);
  PAL::SmartPtr<SignalPeaks> peaks = fitPeaks(spectrum, options, features, cancel, log, progress);
  // Ranks and fit-data indices continue those of the pieces fitted before.
  const uint32_t rankBase = all.ranks;
  const uint32_t traceBase = static_cast<uint32_t>(all.baseline.size());
  for (const SignalPeakPtr& p : *peaks) {
    p->peak.rank += rankBase;
    p->first_idx += traceBase;
    p->last_idx += traceBase;
    all.peaks.push_back(p);
  }
  for (const TargetEntry& entry : this->targets()) {
    all.targets.push_back(entry);
    if (entry.peak.holdsPeak()) {
      SignalPeak& kept = all.targets.back().peak;
      kept.peak.rank += rankBase;
      kept.first_idx += traceBase;
      kept.last_idx += traceBase;
    }
  }
  all.ranks += m_ranksUsed;
  if (features.retainFitData()) {
    const std::vector<double>& mean = nmean();
    all.baseline.reserve(all.baseline.size() + numPts());
    for (uint32_t i = 0; i < numPts(); ++i) all.baseline.push_back(SpectrumPoint{mzAt(i), mean[i]});
  }
}

PAL::SmartPtr<PeakColln> PeakPicker::findPeaks(const Spectrum& spectrum, const ProcOpts& options,
                                               const FeatureFlags& features, double tolerance,
                                               std::vector<TargetMzEntry>& targets, const CancelFlag& cancel,
                                               const EventSocketPtr& log, const ProgressPtr& progress)
{
  for (TargetMzEntry& target : targets) target.peak = nullptr;
  Gathered all;
  gather(spectrum, options, features, tolerance, targets, cancel, log, progress, 1.0, all);
  if (!all.fitted) return PAL::SmartPtr<PeakColln>(new PeakColln());
  SignalPeaks* peaks = &all.peaks;

  if (options.rejectWidthOutliers()) {
    const double minW = options.minPeakWidth();
    const double expW = options.expectedPeakWidth();
    const double maxW = options.maxPeakWidth();
    const double lo = std::min(1.1 * minW, minW + 0.1 * (expW - minW));
    const double hi = std::max(0.9 * maxW, maxW - 0.1 * (maxW - expW));
    logIf(log, PAL::LogEvent::kDebug1, [&] { return PAL::Message(0x4C030028).arg(lo).arg(hi); });
    rejectWidthOutliers(*peaks, lo * kSigmaPerFwhm, hi * kSigmaPerFwhm);
    SignalPeaks kept;
    kept.reserve(peaks->size());
    for (const SignalPeakPtr& p : *peaks) {
      if (p->peak.rejected) {
        logIf(log, PAL::LogEvent::kDebug2, [&] { return PAL::Message(0x4C03002A).arg(p->peak.rank); });
      } else {
        kept.push_back(p);
      }
    }
    peaks->swap(kept);
  }

  const uint32_t count = static_cast<uint32_t>(peaks->size());
  const uint32_t minCount = options.minPeakCount(spectrum.scanType());
  if (count > 0 && count < minCount) {
    logIf(log, PAL::LogEvent::kDebug1, [&] { return PAL::Message(0x4C030029).arg(count).arg(minCount); });
    return PAL::SmartPtr<PeakColln>(new PeakColln());
  }

  // An envelope whose peaks are as wide as the spacing of its own isotopes, fitted without
  // settling (rho under kSettledRho), shows neither: its isotopes merge into one hump the model
  // does not follow, and its charge and monoisotopic m/z are the model's, not the points'. Such
  // humps are what a charge above the maximum leaves (a 3+ or 4+ envelope fitted at 2+ as one peak
  // of half a Da, rho 0.7-0.85, a tenth of a Da off its first isotope), and they are not reported.
  // Envelopes of wide peaks whose isotopes barely part (an ion trap's 4+) settle, and are kept.
  // Humps are signal of the spectrum all the same, and count towards its minimum number of peaks.
  // Where the peaks of a charge that settled are themselves as wide as their isotopes lie apart
  // (half of them or more, three at least), the instrument's resolution merges that charge's
  // isotopes: an unsettled peak of that charge is a weak or noisy envelope of it, not a hump, and
  // is kept.
  const std::vector<bool> resolvedCharges = chargesResolved(*peaks);
  peaks->erase(std::remove_if(peaks->begin(), peaks->end(),
                              [&](const SignalPeakPtr& p) {
                                const std::size_t z = static_cast<std::size_t>(std::abs(static_cast<int>(p->peak.charge)));
                                return mergesIsotopes(p->peak) && (z >= resolvedCharges.size() || resolvedCharges[z]);
                              }),
               peaks->end());

  PAL::SmartPtr<PeakFitData> fitData;
  if (features.retainFitData()) {
    fitData = PAL::SmartPtr<PeakFitData>(new PeakFitData(static_cast<uint32_t>(peaks->size()), all.baseline));
    for (const SignalPeakPtr& p : *peaks) fitData->add(*p);
    fitData->seal();
  }

  const bool withTargets = !targets.empty();
  if (!withTargets) {
    std::stable_sort(peaks->begin(), peaks->end(),
                     [](const SignalPeakPtr& x, const SignalPeakPtr& y) { return x->peak.mz < y->peak.mz; });
  }
  PAL::SmartPtr<PeakColln> colln(new PeakColln(fitData));
  std::vector<Peak>& out = colln->peaks();
  out.reserve(peaks->size());
  for (const SignalPeakPtr& p : *peaks) out.push_back(p->peak);

  for (const TargetEntry& entry : all.targets) {
    if (!entry.peak.holdsPeak()) continue;
    const auto match = std::find_if(out.begin(), out.end(),
                                    [&](const Peak& p) { return p.rank == entry.peak.peak.rank; });
    if (match == out.end()) continue;
    const auto slot = std::lower_bound(targets.begin(), targets.end(), entry.mz,
                                       [](const TargetMzEntry& t, double value) { return t.mz < value; });
    if (slot == targets.end() || slot->mz != entry.mz) fail(L"Missing target m/z table entry", __LINE__);
    slot->peak = &*match;
  }
  return colln;
}

}  // namespace raxoeng
