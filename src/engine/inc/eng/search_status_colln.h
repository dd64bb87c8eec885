#pragma once
// raxoeng::ParvexSearchStatusColln: the search-status records of a client by status id,
// and their XML stream (schema raxo_search_status_1, root "raxoParvexSearchStatusStream").
//
// Ids grow from 1; an id freed by remove (or skipped by a loaded stream) is handed out
// again, smallest first, before a new highest id. Failures:
//   null record                        AssertFailure "statusp is NULL"
//   add of a record already in one     AppError 0x80040438 / 0xC8010038
//   insertWithId of a used id          AssertFailure "Duplicate id"
//   remove of a record not held        AppError 0x8004043B / 0xC801003B;
//                                      another object under its id: "Pointer mismatch"
//   load into a non-empty collection   AssertFailure "ParvexSearchStatusColln not empty"
//   stream not well formed or invalid  AppError 0x80040836 / 0xC8020036
// All ids above the highest id are taken when the highest is 4294967295: the next add is
// AssertFailure "No free status id".
// A failed load leaves the collection empty: records are taken over only when the whole
// stream has been read. One thread at a time.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>

#include "eng/search_status.h"
#include "pal/event_socket.h"
#include "pal/file_path.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class ParvexSearchStatusColln {
public:
  using StatusPtr = PAL::SmartPtr<ParvexSearchStatus>;
  using Records = std::map<uint32_t, StatusPtr>;
  using EventSocketPtr = PAL::SmartPtr<PAL::EventSocket>;

  ParvexSearchStatusColln() = default;
  ParvexSearchStatusColln(const ParvexSearchStatusColln&) = delete;
  ParvexSearchStatusColln& operator=(const ParvexSearchStatusColln&) = delete;

  void add(const StatusPtr& status);
  void insertWithId(const StatusPtr& status);
  void remove(const StatusPtr& status);
  void clear();
  std::size_t count() const { return m_records.size(); }
  Records::const_iterator begin() const { return m_records.begin(); }
  Records::const_iterator end() const { return m_records.end(); }
  // True when `id` is free for reuse.
  bool isFreeId(uint32_t id) const;
  // The id that the next add hands out.
  uint32_t nextId() const;

  void saveToStream(std::ostream& out, const EventSocketPtr& log,
                    const EventSocketPtr& progress) const;
  void loadFromStream(std::istream& in, const PAL::FilePath& schemaFolder,
                      const EventSocketPtr& log, const EventSocketPtr& progress);

  // The search-status pair only: namespace URI, blank, location of the schema file.
  static std::wstring schemaLocation(const PAL::FilePath& schemaFolder);

private:
  void freeId(uint32_t id);
  void takeId(uint32_t id);

  Records m_records;
  // Free ids as ranges, first id -> last id (inclusive): a stream whose ids jump far
  // ahead frees a whole range at the cost of one entry.
  std::map<uint32_t, uint32_t> m_freeRanges;
};

}  // namespace raxoeng
