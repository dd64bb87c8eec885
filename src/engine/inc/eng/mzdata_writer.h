#pragma once
// raxoeng::MzDataWriter: peak lists as an mzData 1.05 document (the XML format of the
// Proteomics Standards Initiative for mass spectra): one header built from the first
// list's data source and processing options, then one "spectrum" per list with the
// written peaks (those whose ignore flag is clear) as base64 arrays of little-endian
// 8-byte doubles and their charges as a supplementary array.
//
// Numbers in attributes and texts carry at most 6 significant digits in general notation
// (pal/general_number_text.h); ids, charges, counts and lengths are plain decimal.
//
// Failures (a failure leaves a partial document in the stream):
//   writeSpectrum with a format other than mzData:  PAL::AppError 0x8004082F / 0xC802002F
//   Mr (2) as the mass type of the spectrum's peaks: PAL::AppError 0x8004084F / 0xC802004F
//     (both raised before anything of the spectrum is written);
//   writeLists with no list:                         PAL::AppError 0x80040851 / 0xC8020051,
//     before anything is written (the header needs a first list);
//   a list without id when a log socket is given:    AssertFailure "Id not assigned";
//   a list holding the unknown charge 32767:         AssertFailure "Unknown precursor charge".
// Runs on the caller's thread over lists that no other thread changes.

#include <cstdint>
#include <ostream>
#include <vector>

#include "ds/datasource_intf.h"
#include "pal/smart_ptr.h"

namespace xmlu {
class XmlWriter;
}

namespace raxoeng {

class PeakList;
class PeakListFmtOpts;

class MzDataWriter {
public:
  // The "mzData" start tag and the whole "description"; "mzData" stays open.
  static void writeHeader(xmlu::XmlWriter& writer, const PeakList& list, const PeakListFmtOpts& options,
                          const EventSocketPtr& log, const ProgressPtr& parent);
  // One "spectrum" element; `charge` is not used: the spectrum carries all charges.
  static void writeSpectrum(xmlu::XmlWriter& writer, const PeakList& list, const PeakListFmtOpts& options,
                            int16_t charge, const EventSocketPtr& log, const ProgressPtr& parent);
  // The document of one list.
  static void writeList(std::ostream& out, const PeakList& list, const PeakListFmtOpts& options,
                        int16_t charge, const EventSocketPtr& log, const ProgressPtr& parent);
  // The document of all lists, in order.
  static void writeLists(std::ostream& out, const std::vector<PAL::SmartPtr<PeakList>>& lists,
                         const PeakListFmtOpts& options, const EventSocketPtr& log,
                         const ProgressPtr& parent);
};

}  // namespace raxoeng
