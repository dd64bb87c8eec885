#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/pv_customproperty.h"

namespace halvorn {

// One choice of the taxonomy choices file: a title and the taxonomy ids whose sequences a
// search includes and excludes. The property list keeps every line of the record as read
// (title line first) and is what a save writes; the setters keep the lines "Title",
// "Include" and "Exclude" in step with the typed members. Default delimiter ":".
// Index getters do not check their index: it must lie in 0 .. count - 1.
class pv_taxonomychoice : public pv_customproperty {
 public:
  pv_taxonomychoice();
  pv_taxonomychoice(const pv_taxonomychoice& src);
  pv_taxonomychoice& operator=(const pv_taxonomychoice& src);
  virtual ~pv_taxonomychoice();

  // defaultValues, then the lines, the title and both lists of `src`.
  void copyFrom(const pv_taxonomychoice* src);
  // No lines, default delimiter ":", empty title and lists.
  virtual void defaultValues();

  std::string getTitle() const;
  // Also sets the line "Title", adding it in front of the other lines when missing.
  void setTitle(const char* title);

  int getNumberOfIncludeTaxonomies() const;
  int getIncludeTaxonomy(int index) const;
  // Appends the id and moves the line "Include" to the end, holding all ids joined by ",".
  void appendIncludeTaxonomy(int id);
  void clearIncludeTaxonomies();

  int getNumberOfExcludeTaxonomies() const;
  int getExcludeTaxonomy(int index) const;
  void appendExcludeTaxonomy(int id);
  void clearExcludeTaxonomies();

 private:
  // The taxonomy file's reader fills the title and ids without touching the lines read.
  friend class pv_taxonomyfile;

  void rewriteIdLine(const char* name, const std::vector<int32_t>& ids);

  std::string title_;
  std::vector<int32_t> include_;
  std::vector<int32_t> exclude_;
};

}  // namespace halvorn
