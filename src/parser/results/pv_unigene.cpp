/*
 * Loads a cluster file into a list of entries and answers look-ups by cluster identifier or GI
 * number. Each entry reads its own lines from the shared stream and calls addAccessionUnigenePair
 * while it is being constructed, so index_ fills during loading and points to objects that
 * entries_ owns.
 */
#include "results/pv_unigene.h"

#include <cstdio>

#include "core/pv_regular_file.h"
#include "results/pv_parvexresfile.h"

namespace halvorn {

pv_unigene::pv_unigene(pv_parvexresfile& file, const char* fileName)
    : file_(file), fileName_(fileName == nullptr ? "" : fileName) {
  std::FILE* in = openRegularFileStream(fileName_, nullptr);
  if (in == nullptr) {
    file_.setError(23, fileName_.c_str());
    return;
  }
  while (!std::feof(in) && !std::ferror(in)) {
    auto entry = std::make_unique<pv_unigene_entry>(in, this);
    // An entry without accessions has put nothing into index_, so dropping it leaves no dangling
    // pointer. A file that ends right after a terminator line yields one such empty entry, as feof
    // turns true only after a read hits the end.
    if (entry->getNumAccessions() > 0) entries_.push_back(std::move(entry));
  }
  std::fclose(in);
}

pv_unigene::~pv_unigene() = default;

const pv_unigene_entry* pv_unigene::findEntry(const char* id) const {
  if (id == nullptr) return nullptr;
  for (const auto& entry : entries_) {
    if (entry->getID() == id) return entry.get();
  }
  return nullptr;
}

std::string pv_unigene::getUnigeneForAccession(const std::string& accession, int index) const {
  if (accession.compare(0, 3, "gi|") != 0) return std::string();
  uint64_t gi = 0;
  for (std::string::size_type at = 3; at < accession.size() && accession[at] >= '0' && accession[at] <= '9'; ++at) {
    // Checked after every digit, so `gi` cannot overflow 64 bits however long the number is; a
    // number above 32 bits gives "".
    gi = gi * 10 + static_cast<uint64_t>(accession[at] - '0');
    if (gi > UINT32_MAX) return std::string();
  }
  // A multimap keeps equal keys in insertion order, which makes the index-th match the index-th
  // cluster added.
  auto range = index_.equal_range(static_cast<uint32_t>(gi));
  for (int n = 1; range.first != range.second; ++range.first, ++n) {
    if (n >= index) return range.first->second->getID();
  }
  return std::string();
}

void pv_unigene::addAccessionUnigenePair(const pv_unigene_entry* entry, uint32_t gi) {
  if (entry != nullptr) index_.emplace(gi, entry);
}

}  // namespace halvorn
