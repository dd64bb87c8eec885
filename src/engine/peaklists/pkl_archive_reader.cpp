/*
 * Loads a peak list archive from a stream into an empty target. Both load calls end in the same
 * parse: schema locations are put together, a PklArcDocHandler becomes the bottom SAX handler, and
 * readXmlDocument drives it. The final root step and info event happen only if the parse does not
 * throw.
 */
#include "eng/pkl_archive_reader.h"

#include "eng/ds_colln.h"
#include "eng/pkl_arc_target.h"
#include "eng/scan_pool.h"
#include "eng/xml_document_reader.h"
#include "eng/xml_schema.h"
#include "pal/assert_failure.h"
#include "pal/log_event.h"
#include "pal/message.h"
#include "pal/progress.h"

namespace raxoeng {

std::wstring PklArchiveReader::schemaLocation(const PAL::FilePath& schemaFolder)
{
  std::wstring pairs;
  for (const wchar_t* schema : {kSchemaTypes, kSchemaProcOpts, kSchemaPklArchive}) {
    // A schemaLocation value is one blank-separated list, so a blank must part each pair from the
    // next.
    if (!pairs.empty()) pairs += L' ';
    pairs += schemaLocationPair(schemaNamespace(schema), schemaFileName(schema), schemaFolder);
  }
  return pairs;
}

void PklArchiveReader::load(std::istream& in, PklArcTarget& target, const PAL::SmartPtr<DataSourceCollection>& sources,
                            const PAL::FilePath& schemaFolder, const EventSocketPtr& log,
                            const EventSocketPtr& progress)
{
  // The scan pool is asked for only when the root element opens, so a missing data source shows up
  // during the parse. The lambda holds its own reference to the sources until then.
  FirstScanPool firstScanPool = [sources]() {
    if (!sources) return DataSourceCollection().scanPool();  // raises the no-data-source error
    return sources->scanPool();
  };
  load(in, target, firstScanPool, schemaFolder, log, progress);
}

void PklArchiveReader::load(std::istream& in, PklArcTarget& target, const FirstScanPool& firstScanPool,
                            const PAL::FilePath& schemaFolder, const EventSocketPtr& log,
                            const EventSocketPtr& progress)
{
  // The handlers compare target.count() with the count the archive declares, so lists already
  // present would upset that check.
  if (target.count() != 0) throw PAL::AssertFailure(L"PeakListColln not empty", __LINE__, "peak_list_colln");
  PAL::SmartPtr<PAL::Progress> root(new PAL::Progress(0, PAL::Message(0x4C021391), progress, 1, 1));
  PAL::sendLog(log, PAL::LogEvent::kDebug1, PAL::Message(0x4C030046));
  PAL::SmartPtr<xmlu::SaxHandler> bottom(new PklArcDocHandler(&target, firstScanPool, log, root));
  readXmlDocument(in, bottom, schemaLocation(schemaFolder), schemaFolder,
                  XmlFormatError{int32_t(0x80040830), 0xC8020030});
  root->step(1);
  PAL::sendLog(log, PAL::LogEvent::kInfo, PAL::Message(0x4C02001C));
}

}  // namespace raxoeng
