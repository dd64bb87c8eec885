/*
 * Holds search status records by id, hands out ids, and saves and loads the whole set as XML.
 * m_records and m_freeRanges must change together: each free range maps its first id to its last,
 * both included. Adding takes an id out of the ranges and removing gives it back. The ranges are
 * not saved; on loading, insertWithId rebuilds the gaps between records from the ids.
 */
#include "eng/search_status_colln.h"

#include <limits>

#include "eng/sax_search_status.h"
#include "eng/xml_document_reader.h"
#include "eng/xml_schema.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/log_event.h"
#include "pal/message.h"
#include "pal/progress.h"
#include "xml_utils/writer.h"

namespace raxoeng {

namespace {

const char* const kSource = "search_status_colln";

void checkNotNull(const ParvexSearchStatusColln::StatusPtr& status)
{
  if (!status) throw PAL::AssertFailure(L"statusp is NULL", __LINE__, kSource);
}

void sendLog(const ParvexSearchStatusColln::EventSocketPtr& log, int32_t level, uint32_t id)
{
  if (!log) return;
  log->send(PAL::SmartPtr<PAL::Event>(new PAL::LogEvent(level, PAL::Message(id))));
}

}  // namespace

// Only the last range starting at or below the id can hold it. With 3..4 and 8..9 free, id 6 leads
// to 3..4 and is not free, as 6 is above 4.
bool ParvexSearchStatusColln::isFreeId(uint32_t id) const
{
  auto range = m_freeRanges.upper_bound(id);
  if (range == m_freeRanges.begin()) return false;
  --range;
  return id <= range->second;
}

// Prefers the lowest free id: records 1, 2 and 5 give 3. It reserves nothing; the id is taken only
// by insertWithId.
uint32_t ParvexSearchStatusColln::nextId() const
{
  if (!m_freeRanges.empty()) return m_freeRanges.begin()->first;
  if (m_records.empty()) return 1;
  const uint32_t highest = m_records.rbegin()->first;
  if (highest == std::numeric_limits<uint32_t>::max()) {
    throw PAL::AssertFailure(L"No free status id", __LINE__, kSource);
  }
  return highest + 1;
}

// Keeps neighbouring ranges merged. With 3..3 and 5..6 free, releasing 4 takes 6 as the new last
// and 3 as the new first, leaving the single range 3..6.
void ParvexSearchStatusColln::freeId(uint32_t id)
{
  if (isFreeId(id)) return;
  uint32_t first = id;
  uint32_t last = id;
  // Join the range that ends just below and the one that starts just above.
  auto above = m_freeRanges.find(id + 1);
  if (id != std::numeric_limits<uint32_t>::max() && above != m_freeRanges.end()) {
    last = above->second;
    m_freeRanges.erase(above);
  }
  auto below = m_freeRanges.lower_bound(id);
  if (below != m_freeRanges.begin()) {
    --below;
    if (id != 0 && below->second == id - 1) {
      first = below->first;
      m_freeRanges.erase(below);
    }
  }
  m_freeRanges[first] = last;
}

// Cuts the id out of its range, leaving up to two pieces: taking 5 from 3..7 leaves 3..4 and 6..7,
// taking 3 leaves 4..7. An id in no range changes nothing.
void ParvexSearchStatusColln::takeId(uint32_t id)
{
  auto range = m_freeRanges.upper_bound(id);
  if (range == m_freeRanges.begin()) return;
  --range;
  const uint32_t first = range->first;
  const uint32_t last = range->second;
  if (id > last) return;
  m_freeRanges.erase(range);
  if (first < id) m_freeRanges[first] = id - 1;
  if (id < last) m_freeRanges[id + 1] = last;
}

// Accepts only a record with id 0, so one that already has a number is not renumbered.
void ParvexSearchStatusColln::add(const StatusPtr& status)
{
  checkNotNull(status);
  if (status->statusId() != 0) {
    throw PAL::AppError(int32_t(0x80040438), PAL::Message(0xC8010038), __LINE__, kSource);
  }
  status->setStatusId(nextId());
  insertWithId(status);
}

void ParvexSearchStatusColln::insertWithId(const StatusPtr& status)
{
  checkNotNull(status);
  const uint32_t id = status->statusId();
  if (m_records.count(id) != 0) throw PAL::AssertFailure(L"Duplicate id", __LINE__, kSource);
  // Must be read before the record goes in, or the new id could hide the gap below it. With
  // highest 2, inserting 6 frees 3..5; in an empty collection, inserting 5 frees 1..4.
  const uint32_t highest = m_records.empty() ? 0 : m_records.rbegin()->first;
  takeId(id);
  m_records[id] = status;
  // Ids skipped between the old highest and the new one become free. Every id up to the
  // highest ever used is either held or free, so the free ids above the old highest form
  // at most one range, starting at highest + 1, which this one replaces or extends.
  if (id > highest + 1) {
    uint32_t& last = m_freeRanges[highest + 1];
    if (last < id - 1) last = id - 1;
  }
}

void ParvexSearchStatusColln::remove(const StatusPtr& status)
{
  checkNotNull(status);
  auto record = m_records.find(status->statusId());
  if (record == m_records.end()) {
    throw PAL::AppError(int32_t(0x8004043B), PAL::Message(0xC801003B), __LINE__, kSource);
  }
  // Another record object may carry the same id, so the id alone does not prove that this one is
  // held here.
  if (record->second.get() != status.get()) {
    throw PAL::AssertFailure(L"Pointer mismatch", __LINE__, kSource);
  }
  const uint32_t id = record->first;
  m_records.erase(record);
  freeId(id);
  // Back to 0, so that the record can be given to add again.
  status->setStatusId(0);
}

void ParvexSearchStatusColln::clear()
{
  // Callers may still hold these records, so their ids are reset as remove does.
  for (auto& record : m_records) record.second->setStatusId(0);
  m_records.clear();
  m_freeRanges.clear();
}

std::wstring ParvexSearchStatusColln::schemaLocation(const PAL::FilePath& schemaFolder)
{
  return schemaLocationPair(schemaNamespace(kSchemaSearchStatus),
                            schemaFileName(kSchemaSearchStatus), schemaFolder);
}

void ParvexSearchStatusColln::saveToStream(std::ostream& out, const EventSocketPtr& log,
                                           const EventSocketPtr& progress) const
{
  PAL::SmartPtr<PAL::Progress> root(new PAL::Progress(
      0, PAL::Message(0x4C021392), progress, static_cast<uint32_t>(m_records.size()), 1));
  sendLog(log, PAL::LogEvent::kDebug1, 0x4C03004A);
  {
    xmlu::XmlWriter writer(out);
    const std::wstring ns = schemaNamespace(kSchemaSearchStatus);
    writer.startElement(L"raxoParvexSearchStatusStream")
        .attribute(L"xmlns", ns)
        .attribute(L"xmlns:xsi", kXsiNamespace)
        .attribute(L"majorVersion", L"1")
        .attribute(L"minorVersion", L"0")
        .attribute(L"xsi:schemaLocation",
                   schemaLocationPair(ns, schemaFileName(kSchemaSearchStatus), PAL::FilePath()));
    // The reader checks this count against the records it finds, so it must equal the number
    // written below.
    writer.startElement(L"searchStatusList")
        .attribute(L"count", std::to_wstring(m_records.size()));
    for (const auto& record : m_records) {
      record.second->writeXml(writer, log);
      root->step(1);
    }
    writer.endElement();
    writer.endElement();
    sendLog(log, PAL::LogEvent::kInfo, 0x4C02001D);
  }
}

void ParvexSearchStatusColln::loadFromStream(std::istream& in, const PAL::FilePath& schemaFolder,
                                             const EventSocketPtr& log,
                                             const EventSocketPtr& progress)
{
  if (!m_records.empty()) {
    throw PAL::AssertFailure(L"ParvexSearchStatusColln not empty", __LINE__, kSource);
  }
  PAL::SmartPtr<PAL::Progress> root(new PAL::Progress(0, PAL::Message(0x4C021393), progress, 1, 1));
  sendLog(log, PAL::LogEvent::kDebug1, 0x4C03004B);
  // Read into a collection of its own; the records are taken over only when the whole
  // stream has been read.
  ParvexSearchStatusColln loaded;
  // The handler writes into the local collection through a plain pointer, so loaded is declared
  // first and outlives it.
  PAL::SmartPtr<xmlu::SaxHandler> bottom(new SaxSearchStatusDocHandler(&loaded, log, root));
  readXmlDocument(in, bottom, schemaLocation(schemaFolder), schemaFolder,
                  XmlFormatError{int32_t(0x80040836), 0xC8020036});
  // An exception before this point leaves the collection unchanged. The ranges are swapped too,
  // since a collection whose records were all removed still has free ranges, which do not fit the
  // loaded ids.
  m_records.swap(loaded.m_records);
  m_freeRanges.swap(loaded.m_freeRanges);
  root->step(1);
  sendLog(log, PAL::LogEvent::kInfo, 0x4C02001E);
}

}  // namespace raxoeng
