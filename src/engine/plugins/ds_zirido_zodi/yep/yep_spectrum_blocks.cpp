/*
 * Checks and decodes the binary profile and peak blocks of a spectrum. CheckProfile comes first
 * for any profile: it validates the head and fills a DecodedProfile, which then tells the
 * intensity, total and mass functions where to look. Dense intensities stay in the block and are
 * read from it on request, so those functions need the same block that was checked; run-length
 * ones are expanded at once. Masses are not stored per point but computed by a calibrator built
 * from values in the head. Damaged blocks and oversized profiles are refused by exceptions.
 */
#include "yep/yep_spectrum_blocks.h"

#include <atomic>
#include <cstring>

#include "ntb/esquire_calibration_constants.h"
#include "ds/registry_failure.h"
#include "platform/registry/key.h"
#include "yep/value_items.h"
#include "zfl/zfl_supp_exception.h"

namespace ZDAL::AIDA::YEP {

namespace {

constexpr uint32_t kDefaultPointCeiling = 16777216;
// The ZFL code whose message is its text alone.
constexpr uint32_t kPlainZflMessage = 1;
// The one form value treated as run-length; CheckProfile takes any other value as dense.
constexpr uint32_t kRunLengthForm = 0x80030001;
constexpr size_t kProfileHead = 96;
constexpr size_t kPeakHead = 72;
constexpr int kEsquireId = 2;
constexpr uint16_t kParentMassItem = 10;
constexpr uint16_t kFourParentMasses = 0xBFA0;
constexpr uint16_t kCountedParentMasses = 0xBFA1;

// The machine-wide setting applies only if the key opens, the value reads and it is not 0;
// otherwise the default holds.
uint32_t configuredPointCeiling()
{
  const registry::Hive hive = registry::Hive::LocalMachine;
  registry::Key key;
  DWORD points = 0;
  if (raxoeng::registryReadSucceeded(hive, registry::Key::open(hive, L"SOFTWARE\\Halvorn\\RAXO", key), __LINE__,
                                     __FILE__) &&
      raxoeng::registryReadSucceeded(hive, key.queryDword(L"YepMaxProfilePoints", points), __LINE__, __FILE__) &&
      points != 0)
    return points;
  return kDefaultPointCeiling;
}

std::atomic<uint32_t>& pointCeiling()
{
  // The registry is read once, on first use, and C++ makes that initialisation thread-safe. Later
  // changes come only through SetProfilePointCeiling, and the atomic allows them while other
  // threads decode.
  static std::atomic<uint32_t> ceiling{configuredPointCeiling()};
  return ceiling;
}

int32_t wordAt(const std::vector<uint8_t>& bytes, size_t offset)
{
  return static_cast<int32_t>(LoadRecordWord(bytes.data(), bytes.size(), offset));
}

float floatAt(const std::vector<uint8_t>& bytes, size_t offset)
{
  const uint32_t bits = LoadRecordWord(bytes.data(), bytes.size(), offset);
  float value = 0;
  std::memcpy(&value, &bits, 4);
  return value;
}

NTB::CCalibrator esquireCalibrator(double firstIndex, double pointsPerUnit)
{
  NTB::CEsquireCalibrationConstants constants;
  constants.c0 = 0.0;
  constants.c1 = 1.0;
  constants.c2 = 0.0;
  constants.m_indexShift = firstIndex;
  constants.m_indexPerRaw = pointsPerUnit;
  NTB::CCalibrator calibrator(kEsquireId);
  calibrator.SetCalibConstants(constants);
  return calibrator;
}

// A sound profile of more points than the reader accepts: refused as too large, not as
// damaged.
[[noreturn]] void throwTooManyPoints(int64_t points)
{
  throw ZFL::GENERIC::CZflSuppException(
      kPlainZflMessage, "spectrum of " + std::to_string(points) + " points is larger than the reader accepts (at most " +
                            std::to_string(ProfilePointCeiling()) + " points, setting YepMaxProfilePoints)");
}

// The start of `count` 4-byte items at `offset`, checked to lie inside the block.
size_t itemsAt(const std::vector<uint8_t>& bytes, int64_t offset, int64_t count)
{
  // The offset is compared with the size before it is subtracted, so the unsigned difference
  // cannot wrap, and dividing the room by 4 avoids an overflow in count times 4. In a 100-byte
  // block, offset 96 admits one item but not two; offset 100 with count 0 still passes.
  if (offset < 0 || count < 0 || static_cast<uint64_t>(offset) > bytes.size() ||
      static_cast<uint64_t>(count) > (bytes.size() - static_cast<uint64_t>(offset)) / 4)
    ThrowDamagedRecord("items outside the spectrum block");
  return static_cast<size_t>(offset);
}

int32_t denseValue(const uint8_t* values, size_t j)
{
  int32_t value = 0;
  // Items can start at any byte offset, so the value is copied out instead of read through an int
  // pointer. There is no bounds test here; CheckProfile has already covered all points.
  std::memcpy(&value, values + 4 * j, 4);
  return value;
}

// Every point of a run-length profile gets its mass: a point is reached by a run, passed by a
// jump forward, or lies behind the last item; a jump back only moves to points already
// reached.
void decodeRunLength(const std::vector<uint8_t>& bytes, size_t items, int64_t count, int64_t first, size_t points,
                     DecodedProfile& out)
{
  const auto n = static_cast<int64_t>(points);
  // The whole item list is checked once, a negative count included, so the loop can copy items
  // without further tests.
  itemsAt(bytes, static_cast<int64_t>(items), count);
  out.intensities.assign(points, 0.0);
  int64_t i = first;
  for (int64_t k = 0; k < count; ++k) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + items + 4 * k, 4);
    // A value of zero or more is the intensity at the current index, and a negative one sets the
    // index to its magnitude. With first 10 and 5 points, the items 7, -13, 4, 9 give 7, 0, 0, 4,
    // 9.
    if (v >= 0) {
      const int64_t j = i - first;
      if (j < 0 || j >= n) ThrowDamagedRecord("run-length point outside the profile");
      out.intensities[j] = v;
      ++i;
      continue;
    }
    // Widened before negating, as the lowest 32-bit value has no positive counterpart in 32 bits.
    const int64_t target = -int64_t{v};
    // A forward jump may land just behind the last point, as in -15 for first 10 and 5 points,
    // which leaves the tail at zero. A backward jump passes here, and a value written after it is
    // still tested against the profile.
    if (i < target && (i < first || target - first > n)) ThrowDamagedRecord("run-length jump outside the profile");
    i = target;
  }
  // Catches a list that ends on a jump to before the first point, where no later value could fail
  // the test in the loop.
  if (i < first + n && i < first) ThrowDamagedRecord("run-length end outside the profile");
}

}  // namespace

uint32_t ProfilePointCeiling() { return pointCeiling().load(); }

void SetProfilePointCeiling(uint32_t points) { pointCeiling().store(points); }

bool IsCalibratedEsquire(const NTB::CCalibrator& calibrator)
{
  return calibrator.GetCalibrationError() == NTB::CCalibrator::kCalibrated && calibrator.GetID() == kEsquireId;
}

void DecodeProfile(const ZFL::GENERIC::CBinary& block, DecodedProfile& out)
{
  CheckProfile(block, out);
  // A separate vector is needed because a run-length profile is copied out of out.intensities
  // itself. Clearing inBlock afterwards makes the result independent of the block.
  std::vector<double> intensities;
  ProfileIntensities(block, out, intensities);
  out.intensities.swap(intensities);
  out.inBlock = false;
  ProfileMasses(out, out.masses);
}

void ProfileIntensities(const ZFL::GENERIC::CBinary& block, const DecodedProfile& profile, std::vector<double>& out)
{
  if (!profile.inBlock) {
    out = profile.intensities;
    return;
  }
  // One plain loop over the points, which the compiler turns into vector instructions.
  const uint8_t* values = block.Bytes().data() + profile.items;
  out.resize(profile.points);
  double* target = out.data();
  for (size_t j = 0; j < profile.points; ++j) target[j] = denseValue(values, j);
}

double ProfileTotalIntensity(const ZFL::GENERIC::CBinary& block, const DecodedProfile& profile)
{
  // Summing in double keeps many large 32-bit intensities from overflowing an integer total.
  double total = 0.0;
  if (!profile.inBlock) {
    for (const double value : profile.intensities) total += value;
    return total;
  }
  const uint8_t* values = block.Bytes().data() + profile.items;
  for (size_t j = 0; j < profile.points; ++j) total += denseValue(values, j);
  return total;
}

void ProfileMasses(const DecodedProfile& profile, std::vector<double>& masses)
{
  const size_t n = profile.points;
  // With no points, n - 1 would wrap around, so this case leaves early.
  if (n == 0) {
    masses.clear();
    return;
  }
  NTB::CCalibrator calibrator = esquireCalibrator(profile.firstIndex, profile.pointsPerUnit);
  // Indices run from 0 to n - 1 inclusive because the profile's first index is already in the
  // calibrator as its shift.
  calibrator.IndexToMass(0, static_cast<int>(n - 1), masses);
  // Pads with 0.0 should the calibrator return fewer masses, so that masses and intensities keep
  // the same length.
  masses.resize(n, 0.0);
}

void CheckProfile(const ZFL::GENERIC::CBinary& block, DecodedProfile& out)
{
  out.masses.clear();
  out.intensities.clear();
  const std::vector<uint8_t>& bytes = block.Bytes();
  if (bytes.size() < kProfileHead) ThrowDamagedRecord("profile head");
  const int32_t total = wordAt(bytes, 0);
  const auto form = static_cast<uint32_t>(wordAt(bytes, 4));
  const int32_t itemOffset = wordAt(bytes, 48);
  const int32_t pointsPerUnit = wordAt(bytes, 72);
  const int32_t first = wordAt(bytes, 80);
  const int32_t last = wordAt(bytes, 84);
  // Both ends belong to the profile, so first 10 and last 14 make 5 points. The sum is done in 64
  // bits because the difference of two 32-bit values can overflow.
  const int64_t n = int64_t{last} - first + 1;
  if (n <= 0) ThrowDamagedRecord("profile point count");
  // Tested before any expansion, since a small run-length block can claim a huge number of points
  // and each would take a double.
  if (n > ProfilePointCeiling()) throwTooManyPoints(n);
  // The item offset counts from the end of the 96-byte head. Only the start is checked here, as
  // the number of items depends on the form.
  const size_t items = itemsAt(bytes, int64_t{kProfileHead} + itemOffset, 0);

  out.firstIndex = first;
  out.pointsPerUnit = pointsPerUnit;
  out.points = static_cast<size_t>(n);
  out.inBlock = form != kRunLengthForm;
  out.items = items;
  if (out.inBlock) {
    itemsAt(bytes, static_cast<int64_t>(items), n);
    return;
  }
  // The items fill the rest of the length given in the first word: a total of 116 with item offset
  // 4 leaves 16 bytes, so 4 items.
  const int64_t count = (int64_t{total} - itemOffset - int64_t{kProfileHead}) / 4;
  decodeRunLength(bytes, items, count, first, static_cast<size_t>(n), out);
}

void DecodePeaks(const ZFL::GENERIC::CBinary& block, NTB::CCalibrator& calibrator, std::vector<double>& masses,
                 std::vector<double>& intensities)
{
  const std::vector<uint8_t>& bytes = block.Bytes();
  if (bytes.size() < kPeakHead) ThrowDamagedRecord("peak head");
  const int64_t itemStart = wordAt(bytes, 8);
  const int64_t itemLength = wordAt(bytes, 32);
  const int64_t peaks = wordAt(bytes, 56);
  calibrator = esquireCalibrator(0.0, floatAt(bytes, 68));
  if (itemLength < 0) ThrowDamagedRecord("peak item list");
  // The peaks follow the value items, each as two floats, hence twice the count. With item start
  // 72, item length 40 and 3 peaks, they begin at byte 112 and need 24 bytes.
  const size_t at = itemsAt(bytes, itemStart + itemLength, peaks * 2);
  masses.clear();
  intensities.clear();
  // Without a usable calibration no raw value can be turned into a mass, so both lists stay empty
  // and no error is raised.
  if (!IsCalibratedEsquire(calibrator)) return;
  masses.reserve(static_cast<size_t>(peaks));
  intensities.reserve(static_cast<size_t>(peaks));
  for (int64_t p = 0; p < peaks; ++p) {
    float pair[2];
    std::memcpy(pair, bytes.data() + at + 8 * p, 8);
    masses.push_back(calibrator.RawToMass(pair[0]));
    intensities.push_back(pair[1]);
  }
}

void ReadParentMassItem(const ZFL::GENERIC::CBinary& block, std::vector<double>& out)
{
  const std::vector<uint8_t>& bytes = block.Bytes();
  const ValueRecordView view(bytes.data(), bytes.size());
  ValueItem item;
  // Masses are appended, so the caller has to pass a cleared vector. A missing item or an unknown
  // format adds nothing.
  if (!view.FindSpectrumItem(kParentMassItem, item)) return;
  const size_t start = static_cast<size_t>(item.data - bytes.data());
  if (item.format == kFourParentMasses) {
    for (size_t k = 0; k < 4; ++k) {
      const float value = floatAt(bytes, start + 8 + 4 * k);
      // A zero ends the four-slot form early: 500.5, 250.25, 0, 0 yields two masses.
      if (value == 0.0f) return;
      out.push_back(value);
    }
    return;
  }
  if (item.format != kCountedParentMasses) return;
  const int64_t count = wordAt(bytes, start + 12);
  // The stored count is checked against the block before the loop, so a negative or overlong one
  // is refused before any mass is added.
  const size_t values = itemsAt(bytes, static_cast<int64_t>(start) + 16, count);
  for (int64_t k = 0; k < count; ++k) out.push_back(floatAt(bytes, values + 4 * k));
}

}  // namespace ZDAL::AIDA::YEP
