/*
 * Keeps a choice's title and id lists together with the property lines that a save writes. The
 * public setters change the typed member first and then its line, while the getters read only the
 * members. Code that fills the members directly has to supply the lines itself.
 */
#include "taxonomy/pv_taxonomychoice.h"

namespace halvorn {

pv_taxonomychoice::pv_taxonomychoice() { defaultValues(); }

pv_taxonomychoice::pv_taxonomychoice(const pv_taxonomychoice& src) : pv_customproperty() { copyFrom(&src); }

pv_taxonomychoice& pv_taxonomychoice::operator=(const pv_taxonomychoice& src) {
  copyFrom(&src);
  return *this;
}

pv_taxonomychoice::~pv_taxonomychoice() = default;

void pv_taxonomychoice::copyFrom(const pv_taxonomychoice* src) {
  // Copying from itself must stop here, because defaultValues would empty the source before it is
  // read.
  if (src == nullptr || src == this) return;
  defaultValues();
  pv_customproperty::copyFrom(src);
  title_ = src->title_;
  include_ = src->include_;
  exclude_ = src->exclude_;
}

void pv_taxonomychoice::defaultValues() {
  pv_customproperty::defaultValues();
  setDefaultDelimiter(":");
  title_.clear();
  include_.clear();
  exclude_.clear();
}

std::string pv_taxonomychoice::getTitle() const { return title_; }

void pv_taxonomychoice::setTitle(const char* title) {
  title_ = title == nullptr ? std::string() : std::string(title);
  setPropValStringByName("Title", title_.c_str(), true);
}

int pv_taxonomychoice::getNumberOfIncludeTaxonomies() const { return static_cast<int>(include_.size()); }

int pv_taxonomychoice::getIncludeTaxonomy(int index) const { return include_[static_cast<std::size_t>(index)]; }

void pv_taxonomychoice::appendIncludeTaxonomy(int id) {
  include_.push_back(id);
  // The whole line is rebuilt from the list, so the id has to be in the list first.
  rewriteIdLine("Include", include_);
}

void pv_taxonomychoice::clearIncludeTaxonomies() {
  include_.clear();
  delProp("Include");
}

int pv_taxonomychoice::getNumberOfExcludeTaxonomies() const { return static_cast<int>(exclude_.size()); }

int pv_taxonomychoice::getExcludeTaxonomy(int index) const { return exclude_[static_cast<std::size_t>(index)]; }

void pv_taxonomychoice::appendExcludeTaxonomy(int id) {
  exclude_.push_back(id);
  rewriteIdLine("Exclude", exclude_);
}

void pv_taxonomychoice::clearExcludeTaxonomies() {
  exclude_.clear();
  delProp("Exclude");
}

void pv_taxonomychoice::rewriteIdLine(const char* name, const std::vector<int32_t>& ids) {
  std::string joined;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) joined += ',';
    joined += std::to_string(ids[i]);
  }
  // The old line goes first, so that one line holds all ids: 9606 and then 10090 leave the single
  // value "9606,10090".
  delProp(name);
  appendProperty(name, joined.c_str(), ": ", false);
}

}  // namespace halvorn
