#pragma once
// raxoeng::ScanGroup: scans summed into one spectrum that becomes one peak list.
//
// The group keeps, per scan, the precursor m/z under which the scan joined (which may
// differ from the scan's own), the charge common to its scans (32767 when unknown or
// mixed), the shared scan type and the m/z range of its precursors (0.0 .. 0.0 unknown; once
// unknown it stays unknown). tryAddScan applies the acceptance rules of the aggregation;
// addScan adds unconditionally.
//
// Broken preconditions are PAL::AssertFailure (source "scan_group"): "Duplicate scan in
// group", "Different scan types assigned to same group", "Unknown precursor m/z", "Unknown
// precursor charge", "Precursor m/z range not defined", "Tolerance range exceeded".
// A rejected scan is no error: tryAddScan returns false and logs why. No lock: built on
// one thread, afterwards only read by one thread at a time.

#include <cstdint>
#include <map>
#include <vector>

#include "eng/finite_mean.h"
#include "ds/datasource_intf.h"
#include "ds/types.h"
#include "pal/progress.h"
#include "pal/smart_ptr.h"

namespace xmlu {
class XmlWriter;
}

namespace raxoeng {

class CancelFlag;
class ProcOpts;
class Scan;
class ScanCollection;
class ScanPool;
class Spectrum;

class ScanGroup {
public:
  struct Member {
    PAL::SmartPtr<Scan> scan;
    double precursorMz;
  };
  using Members = std::map<uint32_t, Member>;

  ScanGroup(int32_t id, const PAL::SmartPtr<ProcOpts>& options);
  // A group holding the same scans as `group` under another id and charge, linked to it.
  ScanGroup(const PAL::SmartPtr<ScanGroup>& group, int32_t id, int16_t charge);
  ScanGroup(const ScanGroup&) = delete;
  ScanGroup& operator=(const ScanGroup&) = delete;

  void addScan(const PAL::SmartPtr<Scan>& scan, double precursorMz, int16_t charge,
               const EventSocketPtr& log);
  bool tryAddScan(const PAL::SmartPtr<Scan>& scan, double precursorMz, int16_t charge,
                  const EventSocketPtr& log);
  // For MS1 scans: m/z 0.0, unknown charge.
  bool tryAddScan(const PAL::SmartPtr<Scan>& scan, const EventSocketPtr& log);
  // Whether tryAddScan would take a scan of this type, m/z and charge (or fail on it), without
  // logging or changing anything.
  bool wouldTry(const ScanType& type, double precursorMz, int16_t charge) const;

  // The merged, prepared spectrum of the group's scans; empty for an empty group. Its
  // precursor m/z is the intensity-weighted mean of the stored m/z values (the plain mean
  // when any scan intensity is not positive), finite and within their range whatever the
  // intensities (FiniteMean).
  PAL::SmartPtr<Spectrum> spectrum(const EventSocketPtr& log, const PAL::SmartPtr<PAL::Progress>& parent) const;
  // The same, reading the cancel flag before each scan and in the long loops of the sum and its
  // preparation: TaskCancelledException once it is set.
  PAL::SmartPtr<Spectrum> spectrum(const EventSocketPtr& log, const PAL::SmartPtr<PAL::Progress>& parent,
                                   const CancelFlag* cancel) const;
  // The same on a progress tree of its own (root id 0, message 0x4C02138B, one step).
  PAL::SmartPtr<Spectrum> spectrum(const EventSocketPtr& log, const EventSocketPtr& progress) const;

  // spectrum in three steps, so that one thread reads the raw spectra (the plug-in calls) and
  // another sums and prepares them: beginSpectrum logs what spectrum logs first, then each
  // member's raw spectrum (Scan::rawSpectrum, in scan order) goes to addToSum, and finishSum
  // prepares the sum. The events are those of spectrum when each member's read and sum are
  // sent in turn, except that the merge events of centroided spectra come after the last
  // member's (they are summed together at the end, in one pass: summing each into a running
  // sum would copy the sum once per member). With a cancel flag, the sum reads it before each
  // member and in its long loops.
  struct SpectrumSum {
    const CancelFlag* cancel = nullptr;
    PAL::SmartPtr<Spectrum> result;
    // Centroided spectra still to be merged into a centroided result, in member order.
    std::vector<PAL::SmartPtr<Spectrum>> pending;
    // The members' precursor m/z values, weighted by their scan intensities.
    FiniteMean precursor;
  };
  void beginSpectrum(const EventSocketPtr& log) const;
  void addToSum(SpectrumSum& sum, const Member& member, const DsSpectrumPtr& raw, const EventSocketPtr& log) const;
  PAL::SmartPtr<Spectrum> finishSum(SpectrumSum& sum, const EventSocketPtr& log) const;

private:
  static void mergePending(SpectrumSum& sum, const EventSocketPtr& log);

public:

  PAL::SmartPtr<ScanCollection> createScanColln(const PAL::SmartPtr<ScanPool>& pool) const;
  // The scanGroup element of the peak-list archive.
  void writeXml(xmlu::XmlWriter& writer, const PAL::SmartPtr<PAL::Progress>& parent) const;

  int32_t id() const { return m_id; }
  uint32_t scanCount() const { return static_cast<uint32_t>(m_scans.size()); }
  int16_t precursorCharge() const { return m_precursorCharge; }
  int16_t absCharge() const;
  const PAL::SmartPtr<ProcOpts>& procOpts() const { return m_options; }
  const PAL::SmartPtr<ScanGroup>& linkedGroup() const { return m_linkedGroup; }
  void setLinkedGroup(const PAL::SmartPtr<ScanGroup>& group) { m_linkedGroup = group; }
  ScanType scanType() const { return m_scanType; }
  double minPrecursorMz() const { return m_minPrecursorMz; }
  double maxPrecursorMz() const { return m_maxPrecursorMz; }
  const Members& scans() const { return m_scans; }
  // kUnknownScanId (2147483647) when empty.
  uint32_t firstScanId() const;
  // The cycle of the highest-id scan; 2147483647 when empty.
  int32_t lastCycle() const;
  bool sameScans(const ScanGroup& other) const;

private:
  Members m_scans;
  int32_t m_id;
  PAL::SmartPtr<ScanGroup> m_linkedGroup;
  PAL::SmartPtr<ProcOpts> m_options;
  ScanType m_scanType;
  double m_minPrecursorMz = 0.0;
  double m_maxPrecursorMz = 0.0;
  int16_t m_precursorCharge = kUnknownCharge;
};

}  // namespace raxoeng
