/*
 * Decodes the bytes of spectrum blocks into mass and intensity lists and extracts parent masses.
 * Offsets and counts stored in a block are checked against its size before items are copied, and a
 * mismatch ends in ThrowDamagedRecord. Masses are not stored directly: both decoders build a
 * calibrator from values in the block head and derive them through it. The number of profile
 * points is also held under a process-wide ceiling, since a run-length profile can expand far
 * beyond its block.
 */
#include "yep/yep_spectrum_blocks.h"

#include <atomic>
#include <cstring>

#include "ntb/esquire_calibration_constants.h"
#include "platform/registry/key.h"
#include "yep/value_items.h"

namespace ZDAL::AIDA::YEP {

namespace {

constexpr uint32_t kDefaultPointCeiling = 16777216;
constexpr uint32_t kRunLengthForm = 0x80030001;
constexpr size_t kProfileHead = 96;
constexpr size_t kPeakHead = 72;
constexpr int kEsquireId = 2;
constexpr uint16_t kParentMassItem = 10;
constexpr uint16_t kFourParentMasses = 0xBFA0;
constexpr uint16_t kCountedParentMasses = 0xBFA1;

// A missing, unreadable or zero registry value falls back to the default.
uint32_t configuredPointCeiling()
{
  registry::Key key;
  DWORD points = 0;
  if (registry::Key::open(registry::Hive::LocalMachine, L"SOFTWARE\\Halvorn\\RAXO", key) == ERROR_SUCCESS &&
      key.queryDword(L"YepMaxProfilePoints", points) == ERROR_SUCCESS && points != 0)
    return points;
  return kDefaultPointCeiling;
}

std::atomic<uint32_t>& pointCeiling()
{
  // The registry is read once, on first use; later changes there have no effect in a running
  // process. The atomic lets threads read and replace the ceiling concurrently.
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

// The three main constants are the same for every block; only the index shift and the scale vary.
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

// The start of `count` 4-byte items at `offset`, checked to lie inside the block.
size_t itemsAt(const std::vector<uint8_t>& bytes, int64_t offset, int64_t count)
{
  // The sign tests come before the casts, and the offset test before the subtraction, which would
  // otherwise wrap. Dividing the remaining size avoids overflow in count * 4: with 100 bytes and
  // offset 96, one item fits and two are refused.
  if (offset < 0 || count < 0 || static_cast<uint64_t>(offset) > bytes.size() ||
      static_cast<uint64_t>(count) > (bytes.size() - static_cast<uint64_t>(offset)) / 4)
    ThrowDamagedRecord("items outside the spectrum block");
  return static_cast<size_t>(offset);
}

void decodeDense(const std::vector<uint8_t>& bytes, size_t items, const std::vector<double>& masses,
                 DecodedProfile& out)
{
  const size_t n = masses.size();
  itemsAt(bytes, static_cast<int64_t>(items), static_cast<int64_t>(n));
  out.masses = masses;
  out.intensities.resize(n);
  for (size_t j = 0; j < n; ++j) {
    int32_t value = 0;
    // Copied bytewise because the item offset need not be a multiple of 4.
    std::memcpy(&value, bytes.data() + items + 4 * j, 4);
    out.intensities[j] = value;
  }
}

// A word of 0 or more is the intensity at the current index; a negative word jumps to the absolute
// index of its magnitude, and skipped points get their mass with intensity 0. With first 10 and
// five points, the words 7, -13, 4 give 7, 0, 0, 4, 0.
void decodeRunLength(const std::vector<uint8_t>& bytes, size_t items, int64_t count, int64_t first,
                     const std::vector<double>& masses, DecodedProfile& out)
{
  const auto n = static_cast<int64_t>(masses.size());
  itemsAt(bytes, static_cast<int64_t>(items), count);
  out.masses.assign(masses.size(), 0.0);
  out.intensities.assign(masses.size(), 0.0);
  auto setMasses = [&](int64_t from, int64_t to) {
    for (int64_t j = from; j < to; ++j) out.masses[j] = masses[j];
  };
  int64_t i = first;
  for (int64_t k = 0; k < count; ++k) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + items + 4 * k, 4);
    if (v >= 0) {
      const int64_t j = i - first;
      if (j < 0 || j >= n) ThrowDamagedRecord("run-length point outside the profile");
      out.masses[j] = masses[j];
      out.intensities[j] = v;
      ++i;
      continue;
    }
    // Widened before negation, as the lowest 32-bit value has no positive counterpart.
    const int64_t target = -int64_t{v};
    if (i < target) {
      if (i < first || target - first > n) ThrowDamagedRecord("run-length jump outside the profile");
      setMasses(i - first, target - first);
    }
    // A jump backwards is taken as it is. If it lands before the first index, the next point,
    // forward jump or end check refuses it.
    i = target;
  }
  // Points after the last word still need their masses; their intensities stay 0.
  if (i < first + n) {
    if (i < first) ThrowDamagedRecord("run-length end outside the profile");
    setMasses(i - first, n);
  }
}

}  // namespace

uint32_t ProfilePointCeiling() { return pointCeiling().load(); }

// A ceiling of 0 is stored as given, with no fallback to the default, and makes DecodeProfile
// refuse every profile.
void SetProfilePointCeiling(uint32_t points) { pointCeiling().store(points); }

bool IsCalibratedEsquire(const NTB::CCalibrator& calibrator)
{
  return calibrator.GetCalibrationError() == NTB::CCalibrator::kCalibrated && calibrator.GetID() == kEsquireId;
}

void DecodeProfile(const ZFL::GENERIC::CBinary& block, DecodedProfile& out)
{
  const std::vector<uint8_t>& bytes = block.Bytes();
  if (bytes.size() < kProfileHead) ThrowDamagedRecord("profile head");
  const int32_t total = wordAt(bytes, 0);
  const auto form = static_cast<uint32_t>(wordAt(bytes, 4));
  const int32_t itemOffset = wordAt(bytes, 48);
  const int32_t pointsPerUnit = wordAt(bytes, 72);
  const int32_t first = wordAt(bytes, 80);
  const int32_t last = wordAt(bytes, 84);
  // Both ends are inclusive, so 100 to 149 is 50 points. The 64-bit arithmetic keeps extreme ends
  // from overflowing, and the count is checked before anything is allocated for it.
  const int64_t n = int64_t{last} - first + 1;
  if (n <= 0 || n > ProfilePointCeiling()) ThrowDamagedRecord("profile point count");
  // Checks the start alone; each decoder then checks the length with its own item count.
  const size_t items = itemsAt(bytes, int64_t{kProfileHead} + itemOffset, 0);

  NTB::CCalibrator calibrator = esquireCalibrator(first, pointsPerUnit);
  std::vector<double> masses;
  calibrator.IndexToMass(0, static_cast<int>(n - 1), masses);
  // Both decoders index this list by point, so it must hold exactly n entries whatever the
  // calibrator delivered.
  masses.resize(static_cast<size_t>(n), 0.0);
  out.firstIndex = first;
  if (form != kRunLengthForm) {
    decodeDense(bytes, items, masses, out);
    return;
  }
  // The total counts bytes from the start of the block: 296 with an item offset of 0 leaves 200
  // bytes after the head, or 50 words. A negative count is refused by itemsAt.
  const int64_t count = (int64_t{total} - itemOffset - int64_t{kProfileHead}) / 4;
  decodeRunLength(bytes, items, count, first, masses, out);
}

void DecodePeaks(const ZFL::GENERIC::CBinary& block, NTB::CCalibrator& calibrator, std::vector<double>& masses,
                 std::vector<double>& intensities)
{
  const std::vector<uint8_t>& bytes = block.Bytes();
  if (bytes.size() < kPeakHead) ThrowDamagedRecord("peak head");
  const int64_t itemStart = wordAt(bytes, 8);
  const int64_t itemLength = wordAt(bytes, 32);
  const int64_t peaks = wordAt(bytes, 56);
  // The caller's calibrator is replaced before the remaining checks, so it has changed even if one
  // of them throws; the two lists are still untouched then.
  calibrator = esquireCalibrator(0.0, floatAt(bytes, 68));
  if (itemLength < 0) ThrowDamagedRecord("peak item list");
  // The pairs follow the item list: start 72 and length 40 put them at 112. Each peak takes two
  // floats, and this check also bounds the reserve calls below.
  const size_t at = itemsAt(bytes, itemStart + itemLength, peaks * 2);
  masses.clear();
  intensities.clear();
  // Without a usable calibration the result is two empty lists, not an error.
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

// Appends to out without clearing it; a missing item or another format adds nothing.
void ReadParentMassItem(const ZFL::GENERIC::CBinary& block, std::vector<double>& out)
{
  const std::vector<uint8_t>& bytes = block.Bytes();
  const ValueRecordView view(bytes.data(), bytes.size());
  ValueItem item;
  if (!view.FindSpectrumItem(kParentMassItem, item)) return;
  const size_t start = static_cast<size_t>(item.data - bytes.data());
  if (item.format == kFourParentMasses) {
    for (size_t k = 0; k < 4; ++k) {
      const float value = floatAt(bytes, start + 8 + 4 * k);
      // Zero marks an unused slot and ends the list, so fewer than four masses may be added.
      if (value == 0.0f) return;
      out.push_back(value);
    }
    return;
  }
  if (item.format != kCountedParentMasses) return;
  // The count sits 12 bytes into the item and the values start at 16; the check ensures they all
  // lie in the block before any is added.
  const int64_t count = wordAt(bytes, start + 12);
  const size_t values = itemsAt(bytes, static_cast<int64_t>(start) + 16, count);
  for (int64_t k = 0; k < count; ++k) out.push_back(floatAt(bytes, values + 4 * k));
}

}  // namespace ZDAL::AIDA::YEP
