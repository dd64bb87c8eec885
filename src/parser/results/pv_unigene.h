#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "results/pv_unigene_entry.h"

namespace halvorn {

class pv_parvexresfile;

// The UniGene lookup of a results file: reads a whole UniGene cluster file at construction
// and answers which clusters list a GI accession ("gi|" and the number) and what a cluster
// holds. Clusters without any GI are dropped. A file that cannot be opened records error 23
// on the results file and leaves the lookup empty. The results file must outlive it.
class pv_unigene {
 public:
  pv_unigene(pv_parvexresfile& file, const char* fileName);
  pv_unigene(const pv_unigene&) = delete;
  pv_unigene& operator=(const pv_unigene&) = delete;
  ~pv_unigene();

  // The first cluster, in file order, whose identifier equals `id` exactly; null without one.
  const pv_unigene_entry* findEntry(const char* id) const;
  // The identifier of the `index`-th cluster (from 1; 1 or less gives the first) listing the
  // accession's GI, in the order they were added; "" when there is none.
  std::string getUnigeneForAccession(const std::string& accession, int index) const;
  void addAccessionUnigenePair(const pv_unigene_entry* entry, uint32_t gi);

 private:
  pv_parvexresfile& file_;
  std::string fileName_;
  std::vector<std::unique_ptr<pv_unigene_entry>> entries_;
  std::multimap<uint32_t, const pv_unigene_entry*> index_;
};

}  // namespace halvorn
