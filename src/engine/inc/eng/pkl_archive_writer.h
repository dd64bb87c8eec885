#pragma once
// raxoeng::PklArchiveWriter: the peak-list archive, the collection's own XML document
// (schema raxo_pkl_archive_1, version 1.3): the processing options, then every list with
// its peaks (all nine values of every peak, ignored ones included; doubles as base64 of
// their little-endian bytes, so they read back bit for bit), precursor m/z and charges and
// scan group, or for a linked list its base list id, charge and scan group id.
//
// Failures: a linked list without exactly one charge, AssertFailure "Linked pre charge
// missing or too many"; a list holding the unknown charge, "Unknown precursor charge"; a
// list without id, "Id not assigned". A failure leaves a partial document in the stream.
// Log events (with a log socket): Debug1 0x4C030045, per list Debug2 0x4C030040 (linked
// 0x4C030041) with the id, at the end Info 0x4C02001B.

#include <ostream>
#include <vector>

#include "ds/datasource_intf.h"
#include "pal/smart_ptr.h"

namespace xmlu {
class XmlWriter;
}

namespace raxoeng {

class PeakList;
class ProcOpts;

class PklArchiveWriter {
public:
  // The whole document, on a progress tree of its own (root id 0, message 0x4C021390,
  // lists + 1 steps).
  static void writeArchive(std::ostream& out, const ProcOpts& options,
                           const std::vector<PAL::SmartPtr<PeakList>>& lists, const EventSocketPtr& log,
                           const EventSocketPtr& progress);
  // writeLinkedXml for a linked list, else writeXml.
  static void writeArchiveXml(xmlu::XmlWriter& writer, const PeakList& list, const EventSocketPtr& log,
                              const ProgressPtr& parent);
  // One "peakList" element.
  static void writeXml(xmlu::XmlWriter& writer, const PeakList& list, const EventSocketPtr& log,
                       const ProgressPtr& parent);
  // One "linkedPeakList" element.
  static void writeLinkedXml(xmlu::XmlWriter& writer, const PeakList& list, const EventSocketPtr& log);
};

}  // namespace raxoeng
