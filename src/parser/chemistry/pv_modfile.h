#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/pv_connection_settings.h"
#include "core/pv_errors.h"
#include "chemistry/pv_masses.h"
#include "chemistry/pv_modvector.h"
#include "core/pv_read_completeness.h"

namespace halvorn {

class pv_filesource;
class pv_umod_configfile;

// The search server's modifications file ("../config/mod_file"), or its list of amino-acid
// substitutions, which has the same format: records that open with "Title:" and close with
// "*", comment and blank lines between them kept in blocks (block i stands before record i,
// one more may follow the last) so a save puts them back. Read from a local file or from
// the server (asked for as PV_MOD_FILE, or PV_SUBSTITUTIONS with the substitutions flag);
// a name ending in "xml" is not read. After a whole read the modifications are sorted by
// title ignoring case.
//
// Stated masses become deltas against a mass file: the caller's pv_masses (borrowed; the
// caller keeps it alive as long as this object and the modifications taken from it) or the
// object's own default masses. It can instead be filled from a Unimod configuration.
//
// Failures go to the error list, never thrown: 1024 a repeated title; 1025, 1027, 1028,
// 1029, 2307 and 265 (an over-long line) end the read, as does an answer from the server
// without any modification (1028, "no modification in the text"), and the object then
// refuses to save (the reasons are recorded again) until a read goes through whole,
// defaultValues or a Unimod fill. A fill from a Unimod configuration that was not read whole takes its reasons
// and refuses to save in the same way. Saving writes beside the file and renames over it; a
// URL is never written.
class pv_modfile : public pv_errors {
 public:
  pv_modfile();
  pv_modfile(const char* fileName, const pv_masses* masses, bool fromSubstitutions,
             const pv_connection_settings* settings);
  // `flags` selects entries with pv_umod_modification's bits: kOrdinary (1) visible ones,
  // kHidden (2) hidden ones, kSubstitution (4) amino-acid substitutions.
  pv_modfile(const pv_umod_configfile& unimod, unsigned flags);
  pv_modfile(const pv_modfile& src);
  pv_modfile& operator=(const pv_modfile& src);
  virtual ~pv_modfile();

  void defaultValues();
  bool read_file();
  bool save_file();
  // Masses the source owns are not shared: modifications that used them use this object's.
  void copyFrom(const pv_modfile* src);
  void copyFrom(const pv_umod_configfile* unimod, unsigned flags);

  std::string getFileName() const;
  void setFileName(const char* name);
  pv_connection_settings getConnectionSettings() const;
  void setConnectionSettings(const pv_connection_settings& settings);
  const pv_masses* getMassFile() const;
  void setMassFile(const pv_masses* masses);
  bool isFromSubstitutions() const;
  void setFromSubstitutions(bool fromSubstitutions);

  int getNumberOfModifications() const;
  // Owned by this object; null outside 0 .. count - 1.
  const pv_modification* getModificationByNumber(int index) const;
  // The first modification titled `name` ignoring case, or null.
  const pv_modification* getModificationByName(const char* name) const;
  // Appends a copy; no sorting, no comment block. The record is held as a read of its lines
  // gives it back (masses rounded as its lines state them, deltas from this file's masses).
  // Null, a record whose lines a read refuses or takes for another record, and a title the
  // file already has (letter case aside) are refused, with false and, but for null, the
  // warning PV_WARN_MOD_NOT_TAKEN giving the reason; update refuses them too. Each costs the
  // record, not the file: titles are looked up in an index.
  bool appendModification(const pv_modification* modification);
  bool updateModificationByNumber(int index, pv_modification modification);
  bool updateModificationByName(const char* name, pv_modification modification);
  // Deletes the modification and folds its comment block into a neighbour.
  bool deleteModificationByNumber(int index);
  bool deleteModificationByName(const char* name);
  // Deletes every modification; the comment blocks stay.
  void clearModifications();
  void sortModifications();

 private:
  int findByName(const char* name) const;
  // `modification` as this file holds it at `replacing` (-1: appended): as a read of its lines
  // gives it back; null, with the reason recorded, when it may not stand there.
  std::unique_ptr<pv_modification> held(const pv_modification& modification, int replacing);
  void titlesChanged();
  const std::vector<const pv_modification*>* recordsTitled(const std::string& title) const;
  void indexTitle(const pv_modification* record);
  void unindexTitle(const pv_modification* record);
  // The masses this object owns that stand for `masses` of `src`, or `masses` itself.
  const pv_masses* ownCounterpart(const pv_modfile& src, const pv_masses* masses) const;

  pv_modvector modifications_;
  std::string fileName_;
  const pv_masses* massFile_ = nullptr;
  pv_masses ownMasses_;
  std::unique_ptr<pv_masses> unimodMasses_;
  std::vector<std::string> commentBlocks_;
  pv_connection_settings connectionSettings_;
  bool fromSubstitutions_ = false;
  pv_read_completeness completeness_;
  // Folded title -> the records of that title; built when first needed.
  mutable std::unordered_map<std::string, std::vector<const pv_modification*>> titleIndex_;
  mutable bool titlesIndexed_ = false;
};

}  // namespace halvorn
