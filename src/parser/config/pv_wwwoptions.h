#pragma once

#include <memory>
#include <vector>

#include "core/pv_customproperty.h"
#include "config/pv_wwwentry.h"

namespace halvorn {

class pv_section_source;

// The WWW section: per database, where sequences ("<name>_SEQ") and reports ("<name>_REP")
// are fetched. Every line is kept in the property list (default delimiter a tab); an entry
// read rewrites the value of its own line in the canonical form of tab-separated quoted fields,
// an entry appended adds a line of that form.
class pv_wwwoptions : public pv_customproperty {
 public:
  pv_wwwoptions();
  pv_wwwoptions(const pv_wwwoptions& other);
  pv_wwwoptions& operator=(const pv_wwwoptions& other);
  ~pv_wwwoptions() override;

  void copyFrom(const pv_wwwoptions* other);
  // No lines (default delimiter a tab), section not available, no entries.
  virtual void defaultValues();

  bool isSectionAvailable() const;
  void setSectionAvailable(bool available);

  int getNumberOfEntries() const;
  // The entry at 0 .. count - 1, owned by the section; null outside.
  const pv_wwwentry* getEntry(int index) const;
  // The first entry of exactly that name and of type SEQ (REP); null for a null or empty
  // name or none.
  const pv_wwwentry* getSeqEntryByName(const char* name) const;
  const pv_wwwentry* getRepEntryByName(const char* name) const;
  // Appends a copy and a line of the entry's name and canonical value (the reader takes each
  // line as an entry of its own, names compared with their letter case). False, with nothing
  // changed, for an entry the reader would not read back: a type other than SEQ or REP, a name
  // beginning with "#" or holding a blank, tab or line break, a host or path holding a double
  // quote or a line break.
  bool appendEntry(const pv_wwwentry* entry);
  // Deletes every entry and every named line; comments and blank lines stay.
  void clearEntries();

  // Reads the section's lines (pv_section_source.h): 1566 for a line that is no entry.
  void readSection(pv_section_source& in);

 private:
  const pv_wwwentry* findEntry(const char* name, WWW_TYPE type) const;
  bool readEntry(const char* line, pv_wwwentry& entry) const;

  bool available_ = false;
  std::vector<std::unique_ptr<pv_wwwentry>> entries_;
};

}  // namespace halvorn
