#pragma once
// raxoeng::PeakList: the peak list of one scan group: the peaks fitted in the group's summed
// spectrum bound to the group, the scan pool of its data source, a precursor m/z (0.0 for
// MS lists) and a set of precursor charges (ascending, without repeats, never the unknown
// charge 32767). A linked list shares the peaks, scan pool and precursor m/z of its base
// list under another scan group and charge.
//
// A list is built complete by one constructor; afterwards only addPrecursorCharge (by the
// peak-detection job before the list is published) and setId (once) change it. Its id is 0
// until assigned; id() of an unassigned list fails, so a list must join a collection (or
// have its stored id read) before it is written.
//
// Failures, nothing changed when one is raised:
//   AssertFailure (source "peak_list"): "Id not assigned", "Id already assigned",
//     "Invalid Id", "Unknown precursor charge", "Duplicate precursor charge",
//     "Empty scan colln for pkl", "Scan id order violation"
//   AppError 0x8004080E / 0xC802000E: findPrecursorCharge of a charge the list lacks
//   AppError 0x80040850 / 0xC8020050: fitData when no fit data were retained
//   the scan label's AppError 0x80040807 when a title asks a label of another kind
// No lock: built on the job's worker thread, read on the client's thread once published.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ds/datasource_intf.h"
#include "ds/types.h"
#include "eng/peak_colln.h"
#include "eng/peak_fit_data.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class PeakListFmtOpts;
class Scan;
class ScanCollection;
class ScanGroup;
class ScanPool;
class Spectrum;

class PeakList {
public:
  using Charges = std::vector<int16_t>;

  // An ordinary list; `charge` 32767 (unknown) gives a list without precursor charge.
  PeakList(const PAL::SmartPtr<ScanPool>& pool, const PAL::SmartPtr<ScanGroup>& group,
           const PAL::SmartPtr<PeakColln>& peaks, double precursorMz, int16_t charge);
  // A list read from an archive; a set holding 32767 fails with "Unknown precursor charge".
  PeakList(const PAL::SmartPtr<ScanPool>& pool, const PAL::SmartPtr<ScanGroup>& group,
           const PAL::SmartPtr<PeakColln>& peaks, double precursorMz, const std::set<int16_t>& charges);
  // A list linked to `base`: its pool, peaks and precursor m/z, the group's own scans and
  // the group's precursor charge (unknown: "Unknown precursor charge"). A base that is
  // itself linked fails with "Base peak list is linked".
  PeakList(const PAL::SmartPtr<PeakList>& base, const PAL::SmartPtr<ScanGroup>& group);
  PeakList(const PeakList&) = delete;
  PeakList& operator=(const PeakList&) = delete;

  // 0 (unassigned): AssertFailure "Id not assigned".
  uint32_t id() const;
  bool hasId() const { return m_id != 0; }
  // Once only ("Id already assigned"); 0 is "Invalid Id".
  void setId(uint32_t id);

  bool isLinked() const { return static_cast<bool>(m_baseList); }
  const PAL::SmartPtr<PeakList>& baseList() const { return m_baseList; }
  const PAL::SmartPtr<ScanPool>& scanPool() const { return m_scanPool; }
  const PAL::SmartPtr<ScanGroup>& scanGroup() const { return m_scanGroup; }
  const PAL::SmartPtr<PeakColln>& peaks() const { return m_peaks; }
  double precursorMZ() const { return m_precursorMz; }

  std::set<int16_t> precursorCharges() const { return std::set<int16_t>(m_charges.begin(), m_charges.end()); }
  // The charges as stored: ascending, without repeats.
  const Charges& chargeVector() const { return m_charges; }
  uint32_t precursorChargeCount() const { return static_cast<uint32_t>(m_charges.size()); }
  // Inserts in order; 32767: "Unknown precursor charge"; held already: "Duplicate
  // precursor charge".
  void addPrecursorCharge(int16_t charge);
  // The position of `charge` in chargeVector(); 32767 with allowAll gives its end (all
  // charges); a charge not held (or 32767 without allowAll): AppError 0x8004080E.
  Charges::const_iterator findPrecursorCharge(int16_t charge, bool allowAll) const;

  // A new collection of the list's scans, ascending by id.
  PAL::SmartPtr<ScanCollection> scanColln() const;
  // The scan type of the list's first scan; no scans: "Empty scan colln for pkl".
  ScanType scanType() const;
  PAL::SmartPtr<PeakFitData> fitData() const;
  // The group's summed spectrum on a progress tree of its own (progress socket form).
  PAL::SmartPtr<Spectrum> createSpectrum(const EventSocketPtr& log, const EventSocketPtr& progress) const;
  // 0.0 for a list without precursor m/z; else the sum of its scans' reported intensities.
  double precursorIntensity() const;

  // "7: Sum of 2 scans in range 1234 (rt=12.3457, p=0, c=55, e=2) to 1240 (...)" and its
  // variants under TitleTimeUnits, TitleIncludeScanLabel, TitleIncludeDataSourceName and
  // TitlePrefixPeakListNumber.
  std::wstring title(const PeakListFmtOpts& options) const;
  // "1234 (rt=12.3457, p=0, c=55, e=2)"; empty for an empty scan pointer. `format` is the
  // data-source format (raxoDataSourceFormat_e) that decides which label parts are shown.
  static std::wstring scanTitle(const PAL::SmartPtr<Scan>& scan, const PeakListFmtOpts& options, int32_t format);
  // Runs of consecutive scan ids: ids "10-12,15", times in seconds "600.1-602.3,605".
  void scanIdsAndTimes(std::wstring& ids, std::wstring& times) const;

private:
  PAL::SmartPtr<PeakList> m_baseList;
  PAL::SmartPtr<ScanPool> m_scanPool;
  PAL::SmartPtr<ScanGroup> m_scanGroup;
  PAL::SmartPtr<PeakColln> m_peaks;
  double m_precursorMz = 0.0;
  Charges m_charges;
  uint32_t m_id = 0;
};

}  // namespace raxoeng
