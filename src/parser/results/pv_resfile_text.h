#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/pv_mapped_text.h"

namespace halvorn {

// The text of a search results file held in memory, with its sections located and their
// key=value lines indexed; the memory side of pv_parvexresfile.
//
// Every line beginning with "Ions1=" is replaced in memory by a reference line,
// "Ions1=@#$:" and the decimal file offset of the original line, and its value is read from
// the file (through one descriptor kept open) when it is looked up. Lines of any length are
// read whole; the file is read once, in chunks of 1,000,000 bytes.
//
// Offsets below count bytes of the in-memory text.
class pv_resfile_text {
 public:
  // One section or query: where its name stands, where its body begins and ends (the end is
  // the first byte after the body) and its key lines ordered by compareKeys.
  struct section_range {
    bool found = false;
    std::size_t start = 0;  // the name text
    std::size_t body = 0;
    std::size_t end = 0;
    std::vector<std::size_t> keys;  // offsets of the lines' first characters
    // Where the last look-up ended in `keys`: the next one searches outward from there
    // first, so the keys that a caller reads one after another (a match line and its
    // companion lines) are found in a few steps.
    mutable std::size_t hint = 0;
    // For a large section, a hash table of positions in `keys` (open addressing, 0 marks a
    // free slot, else position + 1), built on the first look-up: it finds the line that
    // starts a run of look-ups without a binary search over the whole section.
    mutable std::vector<uint32_t> slots;
  };

  // The match lines of one section by query and rank: the lines keyed "q<query>_p<rank>" (the
  // numbers without leading zeros) and those keys followed by one of a few suffixes, found in
  // one pass over the section in file order, so that a reader of every query's matches needs
  // no search per line. Keys compare as in look-ups: letters in either case, and of lines with
  // equal keys only the first counts.
  struct match_lines {
    bool built = false;
    int queries = 0;
    int ranks = 0;
    std::vector<std::string> suffixes;
    // Per kind (0: no suffix, n: suffixes[n - 1]) and position query * (ranks + 1) + rank: the
    // line's offset from the section's body plus 1, 0 for none. A kind no line has is empty.
    std::vector<std::vector<uint32_t>> lines;
  };

  // What reading found wrong: 0 nothing, else a code of the results file's error list.
  struct read_failure {
    int code = 0;
    int64_t bytes = 0;  // for code 1: the allocation that failed
  };

  pv_resfile_text() = default;
  ~pv_resfile_text();
  pv_resfile_text(const pv_resfile_text&) = delete;
  pv_resfile_text& operator=(const pv_resfile_text&) = delete;

  // Gives back the text and the section names (the file stays open for Ions1 values).
  void clear();

  // Reads the file: code 3 when it cannot be opened or read, 30 when neither marker text is
  // in its first 1,000,000 bytes, 1 when memory runs out.
  read_failure read(const std::string& fileName);
  // True for a file that begins with "[MS BioTools]".
  bool isBracketed() const;
  // How many different section names the file holds.
  std::size_t numberOfNamedSections() const;

  // The first section named `name` (a multi-part name text such as name="query1", or a
  // bracketed name such as [QUERY1]) whose name stands at or after `from`; false when there
  // is none. Its keys are not indexed yet.
  bool locate(const std::string& name, std::size_t from, section_range& range) const;
  // Orders the section's key lines; lines whose key equals an earlier line's are left out
  // and their offsets given back in file order.
  std::vector<std::size_t> index(section_range& range) const;

  // The value of `key` in the section; false when it is missing or empty.
  bool lookUp(const section_range& range, const char* key, std::string& value) const;
  // The same for `key` and, in one pass, for each of the `count` keys that are `key` followed
  // by suffixes[n] (a match line's companion lines), into companions[n]; "" when missing.
  void lookUpWithCompanions(const section_range& range, const char* key, std::string& value,
                            const char* const* suffixes, std::string* companions, std::size_t count) const;
  // Sets values[n], for every key that is `prefix` followed by a number n from 1 to
  // values.size() - 1 (no leading zero), to convert() of what lookUp gives for that key; the
  // other entries are left as they are. One pass over the keys in place of a look-up per number.
  void numberedValues(const section_range& range, const char* prefix, double (*convert)(const char*),
                      std::vector<double>& values) const;
  // Appends to `pairs` the numbers (n1, n2) of every key that is `first`, a number n1 from 1 to
  // firstLimit, `second` and a number n2 from 1 to secondLimit (no leading zeros), alone or
  // followed by one of the `count` suffixes; letters in either case. One pass over the keys
  // that begin with `first`, in key order; a pair comes once per key that holds it.
  void numberedPairs(const section_range& range, const char* first, const char* second, int firstLimit,
                     int secondLimit, const char* const* suffixes, std::size_t count,
                     std::vector<std::pair<int, int>>& pairs) const;
  // Finds the match lines of queries 1 to `queries` and ranks 1 to `ranks` with the given
  // suffixes. False, with `table` not built, for a section that is not indexed or too large for
  // 32-bit offsets, or when the table would be far larger than the section's keys.
  bool indexMatchLines(const section_range& range, int queries, int ranks, const char* const* suffixes,
                       std::size_t count, match_lines& table) const;
  // What lookUpWithCompanions gives for the key "q<query>_p<rank>" and the table's suffixes,
  // for a query and rank inside the table.
  void matchLineValues(const section_range& range, const match_lines& table, int query, int rank,
                       std::string& value, std::string* companions) const;
  // The position in range.keys of the first key not ordered before `key` (keys.size() when
  // there is none), searched from the range's hint outward; moves the hint there.
  std::size_t findKey(const section_range& range, const char* key) const;
  // The key of the line at `line` (its text up to "="); "" for a line without one.
  std::string keyAt(std::size_t line) const;
  // From the section's name text to the end of that line.
  std::string headerText(const section_range& range) const;
  // The section's body as it stands, lines and line breaks included.
  std::string bodyText(const section_range& range) const;

  // Orders key texts: letters ignore case, "=" or a zero byte ends a key, a key that is a
  // prefix of another sorts first, other bytes compare as signed 8-bit values.
  static int compareKeys(const char* a, const char* b);

 private:
  struct named_start {
    std::size_t name;        // offset of the name text
    std::size_t body;        // first byte of the body
    std::size_t end;         // first byte after the body
    uint32_t nameLength;     // length of the name text
  };

  void appendChunk(const char* data, std::size_t size, uint64_t fileOffset);
  void appendLine(const char* line, std::size_t size, uint64_t fileOffset);
  void appendReference(uint64_t fileOffset);
  void findNamedStarts();
  void addNamedStart(std::size_t nameAt, std::size_t nameLength, std::size_t lineEnd, std::size_t end);
  std::string_view nameOf(const named_start& start) const;
  std::size_t lineEnd(std::size_t at) const;
  // The value of the key line at `lineAt`, whose key is `keyLength` long; false when empty.
  bool valueAt(std::size_t lineAt, std::size_t keyLength, std::string& value) const;
  std::string readIons1(uint64_t offset, std::size_t keyLength) const;
  void buildSlots(const section_range& range) const;
  // The kind (0 none, n suffixes[n - 1]) of a key "q<query>_p<rank>[suffix]" at `key` within
  // the table's numbers, with its query and rank; -1 for any other key.
  static int matchLineKind(const char* key, const match_lines& table, int& query, int& rank);
  bool findInSlots(const section_range& range, const char* key, std::size_t& at) const;

  pv_mapped_text text_;
  std::string pending_;         // the start of a line that the last chunk did not end
  uint64_t pendingOffset_ = 0;  // its file offset
  bool skipping_ = false;       // inside an "Ions1" line that is not kept
  int fd_ = -1;
  bool bracketed_ = false;
  // Every named section, ordered by its name text and, for equal names, by place in the file:
  // one small record a section, as a file may hold hundreds of thousands of them.
  std::vector<named_start> starts_;
  std::size_t distinctNames_ = 0;
};

}  // namespace halvorn
