#include "eng/signal.h"

#include <algorithm>
#include <cmath>

#include "eng/signal_kernels.h"
#include "math_xtra/math_xtra.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"

namespace raxoeng {

namespace {

const char* const kSource = "signal";

[[noreturn]] void fail(const wchar_t* text, int32_t line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

// The axis polynomial cannot be inverted at mz.
[[noreturn]] void axisFailure(double mz, int32_t line)
{
  throw PAL::AppError(int32_t(0x80040827), PAL::Message(0xC8020027).arg(mz, 12, 'g'), line, kSource);
}

// Coefficients of the axis polynomial that prepare fits.
constexpr std::size_t kPreparedAxisCoeffs = 5;

// The polynomial c and its derivative (coefficients dc_k = k x c_k) at r in one pass, each by
// the same Horner steps as Signal::axisPoly and Signal::axisDerivative, so the values are the
// same to the bit.
inline void hornerWithDerivative(const double* c, const double* dc, std::size_t size, double r, double& p,
                                 double& slope)
{
  p = 0.0 * r + c[size - 1];
  slope = 0.0;
  for (std::size_t k = size - 1; k-- > 0;) {
    slope = slope * r + dc[k + 1];
    p = p * r + c[k];
  }
}

template <std::size_t Size>
inline void hornerWithDerivative(const double* c, const double* dc, double r, double& p, double& slope)
{
  hornerWithDerivative(c, dc, Size, r, p, slope);
}

}  // namespace

// The largest mean whose terms are counted (a mass of about 1.6e8): the count runs past the
// mean, so a mean beyond any mass a signal can hold (one thrown out by absurd values, or an
// infinite one) would count without end and ask for as many terms.
const double kMaxIsotopeLambda = 1e5;

uint32_t isotopeCount(double lambda)
{
  if (lambda > kMaxIsotopeLambda) fail(L"Isotope envelope of a mass beyond any signal", __LINE__);
  uint32_t count = 0;
  double c = 0.0;
  double d = std::exp(-lambda);
  while (c < lambda + 1.0 || d > 0.001) {
    ++count;
    c = count;
    d = d * lambda / c;
  }
  return count;
}

Signal::Signal() : Signal(RefineParams::fromSettings()) {}

Signal::Signal(const RefineParams& params)
    : m_padded_cdf(signal_kernels::paddedCdfTable()), m_refine(params)
{
  m_envelope.reserve(kReservedIsotopes);
  m_previous_envelope.reserve(kReservedIsotopes);
  m_spans.reserve(kReservedIsotopes);
  m_reach.reserve(kReservedIsotopes);
  m_bounds.reserve(4 * kReservedIsotopes + 2 * signal_kernels::kLanes);
  m_floors.reserve(2 * kReservedIsotopes + signal_kernels::kLanes);
  reset();
}

void Signal::reset()
{
  m_orig_num_pts = 0;
  m_num_pts = 0;
  m_sqrt_axis = true;
  m_axis_coeffs.clear();
  axisChanged();
  m_first_mz = 0.0;
  m_last_mz = 0.0;
  m_measured_first_mz = 0.0;
  m_measured_last_mz = 0.0;
  m_sd = 0.0;
  m_nmean.clear();
  m_floor_level.clear();
  m_left_out.clear();
  m_left_out_threshold = 0.0;
  m_censored_floor = CensoredFloor();
  m_count_variance = 0.0;
  m_resolves_sampling = true;
  m_grid_points_per_sample = 1.0;
  m_counts.clear();
  m_count_carpet = 0.0;
  m_count_carpets.clear();
  m_count_law = false;
  m_full.clear();
  m_min_charge = 32767;
  m_max_charge = 32767;
  m_scores.clear();
  m_template_mz.clear();
  m_targets.clear();
  m_mz_tol = 0.0;
  m_ranges.clear();
}

void Signal::setAxis(const std::vector<double>& coeffs, bool sqrtAxis, uint32_t numPts)
{
  m_axis_coeffs = coeffs;
  m_sqrt_axis = sqrtAxis;
  m_orig_num_pts = numPts;
  m_num_pts = numPts;
  axisChanged();
  m_first_mz = mzAt(0.0);
  m_last_mz = numPts == 0 ? m_first_mz : mzAt(numPts - 1.0);
  m_measured_first_mz = mzAt(-0.5);
  m_measured_last_mz = numPts == 0 ? m_measured_first_mz : mzAt(numPts - 0.5);
}

double Signal::axisPoly(double index) const
{
  double value = 0.0;
  for (std::size_t k = m_axis_coeffs.size(); k-- > 0;) value = value * index + m_axis_coeffs[k];
  return value;
}

double Signal::axisDerivative(double index) const
{
  double value = 0.0;
  for (std::size_t k = m_axis_coeffs.size(); k-- > 1;) value = value * index + m_deriv_coeffs[k];
  return value;
}

void Signal::axisChanged()
{
  m_deriv_coeffs.resize(m_axis_coeffs.size());
  for (std::size_t k = 0; k < m_axis_coeffs.size(); ++k) m_deriv_coeffs[k] = k * m_axis_coeffs[k];
  invalidateEdges();
}

double Signal::mzAt(double index) const
{
  const double p = axisPoly(index);
  return m_sqrt_axis ? p * p : p;
}

// Newton steps from the linear estimate until a step moves the index by at most 0.1. The
// number of steps is bounded and a flat or non-finite derivative stops the search, so a
// degenerate axis fails instead of looping.
double Signal::newtonIndex(double mz) const
{
  if (m_axis_coeffs.size() < 2) fail(L"Axis model not set", __LINE__);
  return invertAxis(mz);
}

// The Newton inversion of newtonIndex for an axis of at least two coefficients, inlined into
// the model evaluation, which inverts the axis twice per isotope term.
__attribute__((always_inline)) inline double Signal::invertAxis(double mz) const
{
  const double y = m_sqrt_axis ? (mz > 0.0 ? std::sqrt(mz) : 0.0) : mz;
  const double* c = m_axis_coeffs.data();
  double r = (y - c[0]) / c[1];
  if (y == 0.0) return r;
  const double* dc = m_deriv_coeffs.data();
  const std::size_t size = m_axis_coeffs.size();
  for (int step = 0; step < kMaxNewtonSteps; ++step) {
    double p = 0.0;
    double slope = 0.0;
    // The degree-4 axis of prepare with a fixed count, so that the steps unroll.
    if (size == kPreparedAxisCoeffs) {
      hornerWithDerivative<kPreparedAxisCoeffs>(c, dc, r, p, slope);
    } else {
      hornerWithDerivative(c, dc, size, r, p, slope);
    }
    const double value = m_sqrt_axis ? std::fabs(p) : p;
    if (slope == 0.0 || !std::isfinite(slope)) axisFailure(mz, __LINE__);
    const double change = (y - value) / slope;
    if (!std::isfinite(change)) axisFailure(mz, __LINE__);
    r += change;
    if (std::fabs(change) <= 0.1) return r;
  }
  axisFailure(mz, __LINE__);
}

double Signal::indexOf(double mz, bool clip) const
{
  if (mz < m_first_mz) return 0.0;
  if (clip && mz > m_last_mz) return static_cast<double>(m_num_pts) - 1.0;
  return newtonIndex(mz);
}

const double* Signal::edgeMz() const
{
  if (!m_edges_ready) {
    // Past the last edge, copies of it: the model's look-ups read whole vectors of edges and
    // the vector after them.
    m_edge_mz.resize(static_cast<std::size_t>(m_num_pts) + 1 + 2 * signal_kernels::kLanes);
    signal_kernels::polynomialValues(m_axis_coeffs.data(), m_axis_coeffs.size(), -1, 0.5,
                                     static_cast<std::size_t>(m_num_pts) + 1, m_sqrt_axis, m_edge_mz.data());
    std::fill(m_edge_mz.begin() + m_num_pts + 1, m_edge_mz.end(), m_edge_mz[m_num_pts]);
    m_edges_ready = true;
  }
  return m_edge_mz.data();
}

const double* Signal::pointMz() const
{
  if (!m_point_mz_ready) {
    // The direct index holds the same polynomial values: on a straight axis they are the m/z
    // themselves and are read where they are; on a square-root axis they are squared, as
    // polynomialValues squares them.
    const double* y = axisIndex().pointValues();
    m_point_mz_indexed = y != nullptr && !m_sqrt_axis;
    if (!m_point_mz_indexed) {
      math_xtra::resizePolled(m_point_mz, m_num_pts, m_prepareCancel);
      if (y != nullptr) {
        for (uint32_t i = 0; i < m_num_pts; ++i) m_point_mz[i] = y[i] * y[i];
      } else {
        signal_kernels::polynomialValues(m_axis_coeffs.data(), m_axis_coeffs.size(), 0, 0.0, m_num_pts, m_sqrt_axis,
                                         m_point_mz.data());
      }
    }
    m_point_mz_ready = true;
  }
  return m_point_mz_indexed ? m_axis_index.pointValues() : m_point_mz.data();
}

uint32_t Signal::floorIndexOf(double mz) const
{
  if (mz < m_first_mz) return 0;
  if (mz > m_last_mz) return m_num_pts - 1;
  const double res = std::floor(newtonIndex(mz));
  if (res < 0.0) fail(L"res < 0", __LINE__);
  return static_cast<uint32_t>(res);
}

namespace {

// Means up to this have their isotope count read from the count's steps.
const double kStepsMaxLambda = 16.0;
// How far (relative) a mean must lie from a step for the steps to give its count.
const double kStepMargin = 1e-9;

// The isotope count of means 0 to kStepsMaxLambda as steps: the count is 1 at 0 and grows by
// one at each step, the smallest mean whose count is one more, found by bisection over
// isotopeCount. The count is a rising step function of the mean (its terms past the mean
// grow with the mean, and it needs more of them as the mean grows); the rounding of the
// counting loop can move a step only by a few units of the last place, so that away from a
// step by more than kStepMargin the steps give the loop's own count. Built once, read only.
const std::vector<double>& isotopeCountSteps()
{
  static const std::vector<double> steps = [] {
    std::vector<double> found;
    for (uint32_t next = isotopeCount(0.0) + 1; isotopeCount(kStepsMaxLambda) >= next; ++next) {
      double below = found.empty() ? 0.0 : found.back();
      double above = kStepsMaxLambda;
      for (;;) {
        const double middle = below + 0.5 * (above - below);
        if (middle <= below || middle >= above) break;
        (isotopeCount(middle) >= next ? above : below) = middle;
      }
      found.push_back(above);
    }
    return found;
  }();
  return steps;
}

// The isotope count of mean lambda from the steps, or 0 for a mean outside 0..kStepsMaxLambda
// or near a step.
uint32_t steppedIsotopeCount(double lambda)
{
  if (!(lambda >= 0.0 && lambda < kStepsMaxLambda * (1.0 - kStepMargin))) return 0;
  uint32_t n = 1;
  for (double step : isotopeCountSteps()) {
    if (lambda < step * (1.0 - kStepMargin)) break;
    if (lambda <= step * (1.0 + kStepMargin)) return 0;
    ++n;
  }
  return n;
}

// The n normalised terms of mean lambda into out.
void fillEnvelope(double lambda, std::size_t n, std::vector<double>& out)
{
  out.resize(n);
  double term = 1.0;
  double sum = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0) term = term * lambda / static_cast<double>(k);
    out[k] = term;
    sum += term;
  }
  for (std::size_t k = 0; k < n; ++k) out[k] /= sum;
}

}  // namespace

std::size_t isotopeEnvelope(double mass, std::vector<double>& out)
{
  const double lambda = mass * Signal::kLambdaPerMass;
  // The masses a fit tries take their count from its steps, without the counting loop; a
  // mean near a step or beyond them is counted.
  const uint32_t stepped = steppedIsotopeCount(lambda);
  const std::size_t n = stepped > 0 ? stepped : isotopeCount(lambda);
  fillEnvelope(lambda, n, out);
  return n;
}

std::size_t Signal::envelope(double mass) const
{
  // A fit tries one mass with many widths, and a gradient step returns to the mass before
  // the last: the terms of the last two masses are kept.
  if (mass == m_envelope_mass && !m_envelope.empty()) return m_envelope.size();
  std::swap(m_envelope, m_previous_envelope);
  std::swap(m_envelope_mass, m_previous_envelope_mass);
  if (mass == m_envelope_mass && !m_envelope.empty()) return m_envelope.size();
  m_envelope_mass = mass;
  return isotopeEnvelope(mass, m_envelope);
}

double Signal::rangeEndMz(double mass, int16_t charge, double sigma) const
{
  const std::size_t n = envelope(mass);
  return (mass + n * kIsotopeSpacing) / charge + 3.0 * sigma;
}

double Signal::peakRangeEnd(double mass, int16_t charge, double sigma, bool clip) const
{
  return std::floor(indexOf(rangeEndMz(mass, charge, sigma), clip)) + 1.0;
}

void Signal::peakRange(double mass, int16_t charge, double sigma, uint32_t& first, uint32_t& last,
                       bool clip) const
{
  // The m/z one unit below the envelope and past its last term; both indices at once where the
  // vector inversion serves (it clips), else one after the other.
  const double bounds[2] = {(mass - 1.0) / charge - 3.0 * sigma, rangeEndMz(mass, charge, sigma)};
  int64_t floors[2] = {0, 0};
  if (clip && axisIndex().usable() && signal_kernels::floorIndices(axisIndex().table(), bounds, 2, floors)) {
    first = static_cast<uint32_t>(std::max<int64_t>(floors[0] - 1, 0));
    last = static_cast<uint32_t>(std::min<int64_t>(floors[1] + 1, m_num_pts - 1));
    if (last < first) fail(L"range_max < range_min", __LINE__);
    return;
  }
  double indices[2] = {0.0, 0.0};
  if (!clip || !signal_kernels::invertAxis(axisModel(), bounds, 2, indices, kMaxNewtonSteps)) {
    indices[0] = indexOf(bounds[0], clip);
    indices[1] = indexOf(bounds[1], clip);
  }
  double lower = std::floor(indices[0]) - 1.0;
  if (!(lower > 0.0)) lower = 0.0;
  const double upper = std::floor(indices[1]) + 1.0;
  if (lower < 0.0) fail(L"r_min < 0", __LINE__);
  if (upper < 0.0 || std::isnan(upper)) fail(L"r_max < 0", __LINE__);
  // An extrapolated upper bound beyond the index type cannot address any point.
  if (upper >= 4294967295.0) fail(L"r_max out of range", __LINE__);
  first = static_cast<uint32_t>(lower);
  last = static_cast<uint32_t>(upper);
  if (clip && last >= m_num_pts) last = m_num_pts - 1;
  if (last < first) fail(L"range_max < range_min", __LINE__);
}

__attribute__((always_inline)) inline double Signal::clippedIndex(double mz) const
{
  if (mz < m_first_mz) return 0.0;
  if (mz > m_last_mz) return static_cast<double>(m_num_pts) - 1.0;
  if (m_axis_coeffs.size() < 2) fail(L"Axis model not set", __LINE__);
  return invertAxis(mz);
}

const SignalAxisIndex& Signal::axisIndex() const
{
  if (!m_axis_index_ready) {
    m_axis_index.build(m_axis_coeffs, m_sqrt_axis, m_num_pts, m_first_mz, m_last_mz, m_prepareCancel);
    m_axis_index_ready = true;
  }
  return m_axis_index;
}

void Signal::clippedFloors(const double* mz, std::size_t count, int64_t* floors, double* scratch) const
{
  const SignalAxisIndex& index = axisIndex();
  if (index.usable()) {
    if (signal_kernels::floorIndices(index.table(), mz, count, floors)) return;
    for (std::size_t v = 0; v < count; ++v) {
      if (floors[v] == signal_kernels::kUncertainFloor) floors[v] = static_cast<int64_t>(std::floor(clippedIndex(mz[v])));
    }
    return;
  }
  // All at once where the vector inversion serves, else one at a time.
  if (!signal_kernels::invertAxis(axisModel(), mz, count, scratch, kMaxNewtonSteps)) {
    for (std::size_t v = 0; v < count; ++v) scratch[v] = clippedIndex(mz[v]);
  }
  for (std::size_t v = 0; v < count; ++v) floors[v] = static_cast<int64_t>(std::floor(scratch[v]));
}

signal_kernels::AxisModel Signal::axisModel() const
{
  return signal_kernels::AxisModel{m_axis_coeffs.data(), m_deriv_coeffs.data(), m_axis_coeffs.size(), m_sqrt_axis,
                                   m_first_mz,           m_last_mz,            static_cast<double>(m_num_pts) - 1.0};
}

void Signal::addModel(double mass, int16_t charge, double sigma, double amplitude, uint32_t first,
                      uint32_t last, std::vector<double>& out) const
{
  if (last >= m_num_pts) fail(L"end >= m_num_pts", __LINE__);
  if (first > last) fail(L"beg > end", __LINE__);
  const int64_t width = static_cast<int64_t>(last) - first;
  // A model never covers more than the signal: room for all of it once, so that the trial
  // widths of a fit never make the scratch grow again.
  if (out.capacity() < m_num_pts) out.reserve(m_num_pts);
  out.assign(static_cast<std::size_t>(width + 1), 0.0);
  const std::size_t n = termSpans(mass, charge, sigma, first, width);
  addTerms(n, amplitude, first, out.data());
}

std::size_t Signal::termSpans(double mass, int16_t charge, double sigma, uint32_t first, int64_t width) const
{
  ++m_work.models;
  const std::size_t n = envelope(mass);
  const double variance = sigma * sigma;

  // The terms' spans of points: lower..upper, read from the edge below lower to the edge above
  // upper. All spans first, so that the axis inversions of the terms overlap one another.
  m_spans.resize(n);
  // The bounds padded to whole vectors of look-ups (with copies of the first), then room for
  // as many indices.
  const std::size_t lookUps = (2 * n + signal_kernels::kLanes - 1) / signal_kernels::kLanes * signal_kernels::kLanes;
  m_bounds.resize(2 * lookUps);
  double* bounds = m_bounds.data();
  for (std::size_t k = 0; k < n; ++k) {
    TermSpan& span = m_spans[k];
    span.mu = mass / charge + static_cast<double>(k) * kIsotopeSpacing / charge;
    span.sk = std::sqrt(variance + static_cast<double>(k) * kIsotopeVariance);
    bounds[2 * k] = span.mu - 3.0 * span.sk;
    bounds[2 * k + 1] = span.mu + 3.0 * span.sk;
  }
  // The floors of their indices.
  if (lookUps > 2 * n) std::fill(bounds + 2 * n, bounds + lookUps, bounds[0]);
  m_floors.resize(lookUps);
  const int64_t* floors = m_floors.data();
  clippedFloors(bounds, lookUps, m_floors.data(), bounds + lookUps);
  for (std::size_t k = 0; k < n; ++k) {
    TermSpan& span = m_spans[k];
    int64_t lower = floors[2 * k] - first - 1;
    int64_t upper = floors[2 * k + 1] - first + 2;
    span.lower = std::min<int64_t>(std::max<int64_t>(lower, 0), width);
    upper = std::min<int64_t>(std::max<int64_t>(upper, 0), width);
    span.edges = upper - span.lower + 2;
  }
  return n;
}

void Signal::addTerms(std::size_t n, double amplitude, uint32_t first, double* model) const
{
  // edge[k] is mzAt(k + 0.5), the upper edge of point k; edge[-1] the lower edge of point 0.
  const double* edge = edgeMz() + 1;
  // No term reads more edges than the signal has points + 1 (and the look-ups whole vectors):
  // room for that once.
  const std::size_t valueRoom = static_cast<std::size_t>(m_num_pts) + 1 + signal_kernels::kLanes;
  if (m_cdf_values.size() < valueRoom) m_cdf_values.resize(valueRoom);
  double* values = m_cdf_values.data();
  for (std::size_t k = 0; k < n; ++k) {
    const TermSpan& span = m_spans[k];
    // The CDF at the lower edge of point `lower` and at the upper edges of lower..upper, then
    // their differences.
    signal_kernels::addTermModel(m_padded_cdf, edge + first + span.lower - 1, span.edges, span.mu, span.sk,
                                 amplitude * m_envelope[k], values, model + span.lower);
  }
}

// The sums of the model's non-zero values: sum m x signal and sum m^2 over j ascending. The
// model's zeros (between and beside its isotope terms) add nothing to either sum: the sums
// start at +0 and adding a zero product leaves them as they are.
void Signal::modelProducts(double mass, int16_t charge, double sigma, uint32_t first, uint32_t last,
                           double& dot, double& norm2, std::vector<double>& model) const
{
  if (std::isnan(mass)) fail(L"mass is NAN", __LINE__);
  if (std::isnan(sigma)) fail(L"width is NAN", __LINE__);
  if (m_full.size() <= last) fail(L"Size of m_full incorrect", __LINE__);
  addModel(mass, charge, sigma, 1.0, first, last, model);
  productSums(model.data(), first, 0, static_cast<int64_t>(model.size()) - 1, dot, norm2);
}

void Signal::productSums(const double* m, uint32_t first, int64_t from, int64_t to, double& dot, double& norm2) const
{
  // Local sums: through the references every step would store and reload them.
  double sumDot = dot;
  double sumNorm2 = norm2;
  const double* s = m_full.data() + first;
  for (int64_t j = from; j <= to; ++j) {
    if (m[j] == 0.0) continue;
    sumDot += m[j] * s[j];
    sumNorm2 += m[j] * m[j];
  }
  dot = sumDot;
  norm2 = sumNorm2;
}

double Signal::matchScore(double mass, int16_t charge, double sigma, uint32_t first, uint32_t last,
                          double* norm2Out) const
{
  if (std::isnan(mass)) fail(L"mass is NAN", __LINE__);
  if (std::isnan(sigma)) fail(L"width is NAN", __LINE__);
  if (m_full.size() <= last) fail(L"Size of m_full incorrect", __LINE__);
  if (last >= m_num_pts) fail(L"end >= m_num_pts", __LINE__);
  if (first > last) fail(L"beg > end", __LINE__);
  ++m_work.trials;
  // modelProducts' sums, with the model made and read only where its terms reach: every
  // other point of it is 0, which neither sum reads.
  const int64_t width = static_cast<int64_t>(last) - first;
  if (m_model.capacity() < m_num_pts) m_model.reserve(m_num_pts);
  if (m_model.size() < static_cast<std::size_t>(width + 1)) m_model.resize(static_cast<std::size_t>(width + 1));
  const std::size_t n = termSpans(mass, charge, sigma, first, width);
  // The terms' spans ascend: their union as ascending, disjoint stretches, cleared.
  double* model = m_model.data();
  m_reach.clear();
  bool ascending = true;
  for (std::size_t k = 0; k < n; ++k) {
    const int64_t a = m_spans[k].lower;
    const int64_t b = a + m_spans[k].edges - 2;
    if (b < a) continue;
    if (m_reach.empty()) {
      m_reach.emplace_back(a, b);
    } else if (a < m_reach.back().first) {
      ascending = false;  // never on an ascending axis; the whole model then
    } else if (a <= m_reach.back().second + 1) {
      m_reach.back().second = std::max(m_reach.back().second, b);
    } else {
      m_reach.emplace_back(a, b);
    }
  }
  double dot = 0.0;
  double norm2 = 0.0;
  if (!ascending) {
    std::fill(model, model + width + 1, 0.0);
    addTerms(n, 1.0, first, model);
    productSums(model, first, 0, width, dot, norm2);
  } else {
    for (const auto& r : m_reach) std::fill(model + r.first, model + r.second + 1, 0.0);
    addTerms(n, 1.0, first, model);
    for (const auto& r : m_reach) productSums(model, first, r.first, r.second, dot, norm2);
  }
  if (norm2Out != nullptr) *norm2Out = norm2;
  return norm2 == 0.0 ? 0.0 : dot / std::sqrt(norm2);
}

}  // namespace raxoeng
