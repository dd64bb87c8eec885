#pragma once
// Readers of the WIFF records, each from a stream positioned at its data start. Fields the
// plug-in does not use are read past. Failures of mandatory fields throw WiffError.

#include <cstdint>
#include <vector>

#include "ds/datasource_intf.h"
#include "wiff_records.h"
#include "wiff_stream.h"

namespace raxoeng {
namespace wiff_read {

WiffFileRecord fileRecord(WiffStream& in);
// The entries whose flags have bit value 4 or 8, in file order.
std::vector<WiffSampleEntry> sampleTable(WiffStream& in);
WiffSampleDescription sampleDescription(WiffStream& in);
// The first device of type 0 of "AcqMethodConfigStm"; found is false when there is none.
WiffDevice massSpecDevice(WiffStream& in);
// The number of periods of "MassSpecMethod".
uint32_t periodCount(WiffStream& in);
WiffConfigInfo configInfo(WiffStream& in);
// The number of experiments of "PeriodStream".
uint32_t experimentCount(WiffStream& in);
// "ExperimentHeader"; for version 2 the range check posts the level-5 event 0x4C032B05.
WiffExperimentHeader experimentHeader(WiffStream& in, uint32_t period, const EventSocketPtr& events);
WiffMassRange massRange(WiffStream& in);
WiffExperimentHeaderEx experimentHeaderEx(WiffStream& in);
WiffQTrapHeader qtrapHeader(WiffStream& in);
// The scans of each period from "Rsrc", up to the terminating -1.
std::vector<int32_t> scanCounts(WiffStream& in);
// The whole entries of "Idx".
std::vector<WiffIndexEntry> scanIndex(WiffStream& in);
WiffTofCalibration tofCalibration(WiffStream& in);
// The bin width of "TDCInfo", 0.625 when the record cannot be read whole.
double tdcBinWidth(WiffStream& in);
std::vector<WiffRealTimeEntry> realTimeData(WiffStream& in);
std::vector<WiffRealTimeExEntry> realTimeDataEx(WiffStream& in);

}  // namespace wiff_read
}  // namespace raxoeng
