#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/pv_databaseoptions.h"

namespace halvorn {

class pv_section_source;

// The Databases section: the searchable databases in line order, and the comment blocks that
// stood between them (block i before database i, one more after the last), so that saving
// keeps them. Comment blocks are filled only by reading and by a copy of a whole section (the
// copy constructor, copyCommentsFrom). copyFrom and assignment leave the target's blocks, but
// for a section copied from the same reading (the copy a caller changed and gives back): its
// blocks are those of its databases, and come with them, so that after a delete each database
// keeps the comments above it.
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

  bool available_ = false;
  std::vector<std::unique_ptr<pv_databaseoptions>> databases_;
  std::vector<std::string> comments_;
  // Which reading the comment blocks come from (0: none); copies share it.
  uint64_t commentsOrigin_ = 0;
};

}  // namespace halvorn
