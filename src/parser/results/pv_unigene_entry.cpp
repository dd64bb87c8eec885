/*
 * Reads one cluster record from an open stream, line by line, up to its terminator or the end of
 * the file. The constructor leaves the stream just behind the terminator, so constructing entries
 * one after another walks through the file. takeLine stores each recognised line in its field and
 * passes GI numbers on to the lookup, if there is one; other lines are ignored.
 */
#include "results/pv_unigene_entry.h"

#include <cstring>

#include "core/pv_number_text.h"
#include "results/pv_unigene.h"

namespace halvorn {
namespace {

constexpr int kLineBuffer = 10000;  // lines of at most 9,999 characters

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string afterBlanks(const std::string& line, std::string::size_type from) {
  while (from < line.size() && isBlank(line[from])) ++from;
  return from < line.size() ? line.substr(from) : std::string();
}

// The value of a text key: the line begins with the key followed by a blank or tab.
bool textValue(const std::string& line, const char* key, std::string& value) {
  const std::size_t length = std::strlen(key);
  // The blank required after the key keeps "ID" from matching a longer word such as "IDX". The
  // length test comes first so that line[length] exists.
  if (line.size() <= length || line.compare(0, length, key) != 0 || !isBlank(line[length])) return false;
  value = afterBlanks(line, length);
  return true;
}

// The unsigned decimal number at `at`; false without a digit there.
bool readUnsigned(const std::string& text, std::string::size_type at, uint32_t& number) {
  if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
  uint64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + static_cast<uint64_t>(text[at] - '0');
    // Holding the value at 4294967295 after each digit keeps the next multiplication within 64
    // bits: 5000000000 gives 4294967295, and further digits change nothing.
    if (value > UINT32_MAX) value = UINT32_MAX;
  }
  number = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

pv_unigene_entry::pv_unigene_entry(std::FILE* file, pv_unigene* lookup) {
  char buffer[kLineBuffer];
  while (file != nullptr && std::fgets(buffer, sizeof buffer, file) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // A slash as the first or second character ends the record, so "//" does, and the line itself
    // is consumed.
    if ((!line.empty() && line[0] == '/') || (line.size() > 1 && line[1] == '/')) return;
    takeLine(line, lookup);
  }
}

void pv_unigene_entry::takeLine(const std::string& line, pv_unigene* lookup) {
  // The chain stops at the first key that matches; a key that comes again in the record replaces
  // the earlier value.
  if (textValue(line, "ID", id_) || textValue(line, "TITLE", title_) || textValue(line, "GENE", gene_) ||
      textValue(line, "CYTOBAND", cytoBand_) || textValue(line, "LOCUSLINK", locusLink_) ||
      textValue(line, "EXPRESS", express_)) {
    return;
  }
  if (line.compare(0, 10, "CHROMOSOME") == 0) {
    chromosome_ = leadingInt(afterBlanks(line, 10).c_str());
    return;
  }
  if (line.compare(0, 8, "SEQUENCE") != 0) return;
  const std::string::size_type nid = line.find("NID=g", 8);
  uint32_t gi = 0;
  // The 5 skips "NID=g": "SEQUENCE ACC=X1; NID=g123" gives 123. Lines without that mark, or
  // without a digit behind it, add no accession.
  if (nid == std::string::npos || !readUnsigned(line, nid + 5, gi)) return;
  accessions_.push_back(gi);
  // The lookup keeps this object's address, so the entry must stay where it was constructed.
  if (lookup != nullptr) lookup->addAccessionUnigenePair(this, gi);
}

std::string pv_unigene_entry::getID() const { return id_; }
std::string pv_unigene_entry::getTitle() const { return title_; }
std::string pv_unigene_entry::getGene() const { return gene_; }
std::string pv_unigene_entry::getCytoBand() const { return cytoBand_; }
std::string pv_unigene_entry::getLocusLink() const { return locusLink_; }
std::string pv_unigene_entry::getExpress() const { return express_; }
int pv_unigene_entry::getChromosome() const { return chromosome_; }
int pv_unigene_entry::getNumAccessions() const { return static_cast<int>(accessions_.size()); }

}  // namespace halvorn
