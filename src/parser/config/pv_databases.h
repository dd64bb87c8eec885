#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/pv_databaseoptions.h"

namespace halvorn {

class pv_section_source;

// The Databases section: the searchable databases in line order, and the comment blocks that
// stood between them (block i before database i, one more after the last), so that saving
// keeps them. Comment blocks are filled only by reading and by a copy of a whole section (the
// copy constructor, copyCommentsFrom). A database appended comes after the block that followed
// the last database (as a save has always written it); a deleted database's block goes with the
// block after it (the last one's becomes the block after the last again), so every database left
// keeps the comments above it, appending and deleting again saves the section as read, and no
// comment is lost.
// copyFrom and assignment give the target's blocks to the databases given: a section copied
// from the same reading (the copy a caller changed and gives back) brings its own blocks; into
// a section read otherwise (the file read again after 278, and the change repeated) each
// database given that the target holds (the same line) takes the block above it there, the
// blocks of the target's databases not given go with the block after them, and a database the
// target lacks takes the block of the target's next database (an update in place, or the block
// after the last for one appended). Every change costs what it changes: a delete at either end
// of the section, an append and clearDatabases cost the same at any size, a copy the two
// sections once.
class pv_databases {
 public:
  pv_databases();
  pv_databases(const pv_databases& other);
  pv_databases& operator=(const pv_databases& other);
  virtual ~pv_databases();

  // Copies the flag and the databases; this section's comment blocks stay as they are.
  void copyFrom(const pv_databases* other);
  // Takes the other section's comment blocks (with copyFrom: a copy of the whole section).
  void copyCommentsFrom(const pv_databases* other);
  // Not available, no databases, no comment blocks.
  void defaultValues();

  bool isSectionAvailable() const;
  void setSectionAvailable(bool available);

  int getNumberOfDatabases() const;
  // The database at 0 .. count - 1, owned by the section; null outside.
  const pv_databaseoptions* getDatabase(int index) const;
  // Index of the first database of that exact name (inactive ones passed over unless
  // `includeInactive`); -1 for a null or empty name or none.
  int findDatabase(const char* name, bool includeInactive) const;
  // The updates and the append take a database only when a read of its line gives it back as
  // held (false, nothing changed, for a database without a name, or whose line a read would
  // take otherwise); each costs the database it changes, not the section.
  bool updateDatabaseByNumber(int index, pv_databaseoptions database);
  bool updateDatabaseByName(const char* name, pv_databaseoptions database);
  bool appendDatabase(const pv_databaseoptions* database);
  bool deleteDatabaseByNumber(int index);
  bool deleteDatabaseByName(const char* name);
  void clearDatabases();
  // The steps (databases and blocks visited or moved) that this section's changes took: tests
  // tell a change's cost by it.
  std::size_t workDone() const { return work_; }

  // Reads the section's lines (pv_section_source.h); 1541 for an active line of fewer than
  // thirteen columns, which is kept in its place like a comment line and is no database.
  void readSection(pv_section_source& in);
  // The header ("Databases", or the header line as read), the blocks and database lines
  // interleaved (an inactive one after its comment prefix), "end".
  // `endLine`: the end line as read ("end" when empty).
  void writeSection(std::string& out, const std::string& header = "Databases",
                    const std::string& endLine = std::string()) const;

 private:
  static bool readsBack(const pv_databaseoptions& database);
  static std::string lineOf(const pv_databaseoptions& database);
  // One block before each database and one after the last, the output kept as it was (empty
  // blocks added, blocks after the last database joined).
  void holdOneBlockEach();
  // The target's blocks given to the databases of `other` (see above).
  void takeBlocksFor(const pv_databases& other);

  bool available_ = false;
  std::deque<std::unique_ptr<pv_databaseoptions>> databases_;
  std::deque<std::string> comments_;
  std::size_t work_ = 0;
  // Which reading the comment blocks come from (0: none); copies share it.
  uint64_t commentsOrigin_ = 0;
};

}  // namespace halvorn
