#pragma once

// The two data blocks of a YEP spectrum: the profile (kind 2010; dense or run-length
// intensities on a regular m/z grid) and the peaks (kind 2000; an item list followed by
// (m/z, intensity) pairs). Every count, offset and point is checked against the block before
// anything is reserved or written: a block that points outside itself is damaged and fails
// as a short ZFL read (CZflSuppException 21).

#include <cstdint>
#include <vector>

#include "ntb/calibrator.h"
#include "zfl/binary.h"

namespace ZDAL::AIDA::YEP {

struct DecodedProfile {
  std::vector<double> masses;
  // The intensities; left empty for a dense profile checked by CheckProfile, whose
  // intensities stay in its block until asked for (ProfileIntensities).
  std::vector<double> intensities;
  double firstIndex = 0.0;
  double pointsPerUnit = 0.0;
  size_t points = 0;
  bool inBlock = false;
  size_t items = 0;  // where a dense profile's intensities start in its block
};

// The most profile points the reader accepts; a profile of more is refused as larger than the
// reader accepts (ZFL code 1, not a damaged record). Read once from the engine key's DWORD
// "YepMaxProfilePoints" (default 16777216).
uint32_t ProfilePointCeiling();
void SetProfilePointCeiling(uint32_t points);

// Decodes a profile block; the masses of point j are (F + j) / points per unit through an
// Esquire calibrator.
void DecodeProfile(const ZFL::GENERIC::CBinary& block, DecodedProfile& out);
// Checks a profile block as DecodeProfile does and decodes a run-length profile's
// intensities; a dense profile's intensities stay in the block, and no masses are computed: a
// reader that keeps the block takes each only when it is asked for, with the functions below.
void CheckProfile(const ZFL::GENERIC::CBinary& block, DecodedProfile& out);
// The intensities of a checked profile (`block` is the block it was checked from).
void ProfileIntensities(const ZFL::GENERIC::CBinary& block, const DecodedProfile& profile, std::vector<double>& out);
// Their sum, added in order from 0.0.
double ProfileTotalIntensity(const ZFL::GENERIC::CBinary& block, const DecodedProfile& profile);
// The masses of a checked profile's points into `masses`.
void ProfileMasses(const DecodedProfile& profile, std::vector<double>& masses);

// Sets `calibrator` to the block's Esquire calibration and, when it is calibrated, fills the
// peak masses and intensities (cleared first).
void DecodePeaks(const ZFL::GENERIC::CBinary& block, NTB::CCalibrator& calibrator, std::vector<double>& masses,
                 std::vector<double>& intensities);

// The parent masses of the peak block's first kind-10 item into `out` (appended); nothing
// when there is none or its format is unknown.
void ReadParentMassItem(const ZFL::GENERIC::CBinary& block, std::vector<double>& out);

// Whether a calibrator is a calibrated Esquire calibrator.
bool IsCalibratedEsquire(const NTB::CCalibrator& calibrator);

}  // namespace ZDAL::AIDA::YEP
