#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/pv_customproperty.h"
#include "config/pv_dbprocessors.h"

namespace halvorn {

class pv_databases;
class pv_section_source;

// The Processor section: the processors the search server may use ("ProcessorSet") and, per
// database, the processor of each search thread ("<database>=<ids>"). Every line is kept in
// the property list (default delimiter "=") for saving, split into name, the run of blanks, tabs
// and "=" after it, and value, so that the setters find the lines of their names.
class pv_processoroptions : public pv_customproperty {
 public:
  pv_processoroptions();
  pv_processoroptions(const pv_processoroptions& other);
  pv_processoroptions& operator=(const pv_processoroptions& other);
  ~pv_processoroptions() override;

  void copyFrom(const pv_processoroptions* other);
  // No lines (default delimiter "="), not available, no processors, no databases.
  virtual void defaultValues();

  bool isSectionAvailable() const;
  void setSectionAvailable(bool available);

  int getNumberOfProcessors() const;
  // The processor at 0 .. count - 1; -1 outside.
  int getProcessor(int index) const;
  // Appends and writes all numbers joined by "," into one line "ProcessorSet" (the first line
  // the reader takes as one); the other lines the reader would add up are removed.
  void appendProcessor(int processor);
  // Empties the set and deletes every line the reader takes as a "ProcessorSet" line.
  void clearProcessors();

  int getNumberOfDatabases() const;
  // The list at 0 .. count - 1, owned by the section; null outside.
  const pv_dbprocessors* getDatabase(int index) const;
  // Appends a copy and a line of the database's name and ids (the reader takes each line as a
  // list of its own). False, with nothing changed, for a name the reader would not read back:
  // empty, beginning with "#" or "ProcessorSet", or holding a blank, tab, "=", "," or line break.
  bool appendDatabase(const pv_dbprocessors* database);
  // Deletes the line of every listed database, then the lists.
  void clearDatabases();

  // Reads the section's lines (pv_section_source.h). Database lines must name an active
  // database of `databases` (else 1561); a database of n threads takes at most n ids (1565).
  void readSection(pv_section_source& in, const pv_databases& databases);

 private:
  bool isProcessorSetLine(int index) const;
  void appendLine(const char* line);
  void readDatabaseLine(pv_section_source& in, const pv_databases& databases,
                        const std::unordered_map<std::string, int>& activeDatabases, char* line);

  bool available_ = false;
  std::vector<int32_t> processors_;
  std::vector<std::unique_ptr<pv_dbprocessors>> databases_;
};

}  // namespace halvorn
