#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace halvorn {

class pv_unigene;

// One cluster of a UniGene cluster file: its identifier, title, gene and the other fields of
// its record, and the GI numbers of the sequences it lists ("SEQUENCE" lines carrying
// "NID=g"). Constructing it reads one record from an open file, up to a "//" line or the end
// of the file, and registers each GI with the lookup.
class pv_unigene_entry {
 public:
  pv_unigene_entry(std::FILE* file, pv_unigene* lookup);

  std::string getID() const;
  std::string getTitle() const;
  std::string getGene() const;
  std::string getCytoBand() const;
  std::string getLocusLink() const;
  std::string getExpress() const;
  int getChromosome() const;
  int getNumAccessions() const;

 private:
  void takeLine(const std::string& line, pv_unigene* lookup);

  std::string id_;
  std::string title_;
  std::string gene_;
  std::string cytoBand_;
  std::string locusLink_;
  std::string express_;
  int32_t chromosome_ = 0;
  std::vector<uint32_t> accessions_;
};

}  // namespace halvorn
