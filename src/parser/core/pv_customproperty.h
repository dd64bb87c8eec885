#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace halvorn {

// The lines of one section of a search-server configuration file, in file order: each line
// is an entry of name, delimiter and value (a comment keeps its whole text from "#" as value,
// a blank line is all empty), so that writing the entries back as name + delimiter + value
// keeps comments, spacing and order.
//
// Names need not be unique; lookups by name ignore letter case (ASCII) and take the first
// match, or the last in a list made with LAST_OF_NAME: the sections whose readers take the last
// line of a repeated key (the getter and setter by name then read and change the line that the
// reader took). findProperty always looks forward from its start. Entries are numbered from 0. By-number operations given an index outside
// 0 .. count - 1 do nothing and give the empty text; negative start indexes count as 0.
// Properties created by the setters get the default delimiter (" " at first).
//
// Every entry is one line: the operations that write a name, delimiter or value refuse (false,
// nothing changed) text with a line feed or carriage return, which would write a line of its own.
// The lists of the main configuration file's sections (refuseEndLines) also refuse an entry that
// would read as the section's end line ("end" followed by a blank, a tab or nothing), which
// would close the section early and give its last lines to the file, a line longer than its
// reader takes (998 characters), a name that is no single word (a blank, tab or other character
// at which the reader ends a name, a colon unless splitNamesAt says otherwise; a "#" or nothing
// before a value) and a value ending in a blank or tab, which a read drops; an empty value is
// written as the name alone, and those characters at the front of a value are held in the
// delimiter, where a read puts them. These rules are for the setters: a line that a section's
// reader took is kept as it was read (appendText, appendReadLine).
class pv_customproperty {
 public:
  // LAST_OF_SAME_NAME: the last entry whose name is the given one in the same letter case,
  // for a reader that compares names case-sensitively.
  enum name_lookup { FIRST_OF_NAME, LAST_OF_NAME, LAST_OF_SAME_NAME };

  pv_customproperty();
  explicit pv_customproperty(name_lookup lookup);
  pv_customproperty(const pv_customproperty& other);
  // Copies the entries and the default delimiter; the list keeps its own lookup.
  pv_customproperty& operator=(const pv_customproperty& other);
  virtual ~pv_customproperty();

  // defaultValues, then every entry of `src` in order and its default delimiter.
  void copyFrom(const pv_customproperty* src);
  // Removes every entry; the default delimiter becomes " ".
  void defaultValues();
  int getNumberOfProperties() const;

  // Splits one raw line into an entry: leading blanks and tabs skipped, trailing CR and LF
  // cut; "#..." or nothing left gives a comment or blank entry; otherwise the name runs to the
  // first blank, tab or colon, the delimiter is the run of those characters, the value the
  // rest. Added at the end, or in front of all entries when `atStart` is true.
  // False, nothing added, for a line feed inside the line (the end's CR and LF are cut).
  bool appendText(const char* line, bool atStart);
  bool appendProperty(const char* name, const char* value, const char* delimiter, bool atStart);
  // For a setter that writes a whole line: the line split as a read splits it, added at the end
  // when it is one entry line (see above) that a read gives back whole; false, nothing added,
  // otherwise (leading blanks, a line feed, a line that reads as the end line or is too long).
  bool appendWholeLine(const std::string& line);

  int findProperty(const char* name, int startIndex) const;
  int findPropertyBeginning(const char* prefix, int startIndex) const;

  std::string getPropertyName(int index) const;
  bool setPropertyName(int index, const char* name);
  std::string getPropValStringByNumber(int index) const;
  // An empty delimiter of a named entry becomes the default delimiter.
  bool setPropValStringByNumber(int index, const char* value);
  std::string getDelimiterByNumber(int index) const;
  // Replaces the delimiter of a named entry (a setter whose reader does not split the line at
  // the delimiter it holds writes one that it does); a comment or blank entry stays as it is.
  bool setDelimiterByNumber(int index, const char* delimiter);

  std::string getPropValStringByName(const char* name) const;
  // Replaces the value of the first entry of that name, or appends a new property.
  bool setPropValStringByName(const char* name, const char* value, bool atStart);
  bool setPropValCharByName(const char* name, char value, bool atStart);
  bool setPropValIntByName(const char* name, int value, bool atStart);
  bool setPropValInt64ByName(const char* name, int64_t value, bool atStart);
  bool setPropValBoolByName(const char* name, bool value, bool atStart);
  // Seven decimals with a decimal point, whatever the locale ("1.5000000").
  bool setPropValFloatByName(const char* name, double value, bool atStart);

  std::string getDefaultDelimiter() const;
  // A null or empty delimiter sets " ".
  void setDefaultDelimiter(const char* delimiter);

  void delProp(const char* name);
  void delPropStart(const char* prefix);
  // Keeps only comment and blank-line entries.
  void delNonEmpty();
  void delPropByNumber(int index);
  // Removes every entry whose name is one of `upperNames` (given in upper case, compared as
  // delProp compares), in one pass: the cost of the list, whatever the number of names.
  void delPropsNamedIn(const std::unordered_set<std::string>& upperNames);

  // The entries that this list's deletes visited: tests tell a change's cost by it.
  std::size_t workDone() const { return work_; }

  // Turns a commented-out property back into a property: "#", blanks and tabs at the front
  // of the value are dropped and the rest is split at the first `delimiter` (the default
  // delimiter when null). False, with the entry unchanged, when the delimiter is not there.
  bool uncommentProp(int index, const char* delimiter);

  // Parts: a section that stands more than once in its file is read into one list, part after
  // part. beginPart() starts a new part for the entries added at the end from then on and gives
  // its number; an entry added in front belongs to the first entry's part. Deletions keep every
  // other entry's part, so that each part is written back where it was read.
  int beginPart();
  // The first entry of part `part` or of a later one; the number of entries when there is none.
  int firstEntryOfPart(int part) const;

  // Whether an entry of these three parts is one line this list may hold (see above).
  bool isOneEntryLine(const std::string& name, const std::string& delimiter, const std::string& value) const;
  std::string delimiterFor(const std::string& delimiter, const std::string& value) const;
  void splitAsRead(const std::string& name, std::string& delimiter, std::string& value) const;

 protected:
  // For the sections of the main configuration file: an entry that reads as an end line is
  // refused. Kept through defaultValues and copies.
  void refuseEndLines();
  // The characters at which the section's reader ends a name (" \t:" unless set; a null or
  // empty text sets that): appendText splits there, and an entry a setter writes holds none of
  // them in its name, as a read of its line would split it. Kept through defaultValues and copies.
  void splitNamesAt(const char* separators);
  // For a list whose names end at a blank or tab while its users also write "name:value" (the
  // UniGene section, whose lines programs read by name up to a blank, tab or colon): a line
  // written "name:value" is split at its colon when read, so that every road by name (the getter
  // and setter, findProperty, delProp, and the by-number getter and setter at the index found)
  // takes it by the name before the colon: a word alone ("EST_mouse:../unigene/Mm.data"), a word
  // ending in its colon ("EST_rat: file") or one whose text after the colon is a path, blanks in
  // it or not ("EST_mouse:../my dir/Mm.data": ".", "/", "\\", "~" or a drive at its front, a "/"
  // or "\\" in its first word). So the file decides: a word with a colon inside that another value
  // follows ("IPI:human file") is a name holding a colon, the line's name whole. A set keeps the
  // line's colon and spacing (a value with a blank that is no path gets a blank after the colon),
  // and refuses a name or value whose line would read back as another entry.
  // Kept through defaultValues and copies.
  void alsoFindNamesBeforeColon();
  // For a section reader that splits its lines itself: the line as read, taken whatever it holds
  // (a read line ends in no line feed), so that a save writes back every line the read took.
  void appendReadLine(const char* name, const char* delimiter, const char* value);

 private:
  bool isIndex(int index) const;
  bool isSeparator(char c) const;
  bool takesLine(const std::string& name, const std::string& delimiter, const std::string& value, bool newValue) const;
  void splitLine(const std::string& text, std::string& name, std::string& delimiter, std::string& value) const;
  // The entry that the by-name getter and setter read and change, or -1.
  int entryOfName(const char* name) const;
  // Where the name of a line whose first word is `word` ends when the line is written
  // "name:file" (alsoFindNamesBeforeColon), or 0 when the word is the name whole.
  static std::size_t colonFormNameEnd(const std::string& word, bool alone);
  void insertEntry(std::string name, std::string delimiter, std::string value, bool atStart);
  template <typename Keep>
  void keepOnly(Keep keep);

  std::vector<std::string> names_;
  std::vector<std::string> values_;
  std::vector<std::string> delimiters_;
  std::vector<int> parts_;
  int currentPart_ = 0;
  std::string defaultDelimiter_ = " ";
  name_lookup lookup_ = FIRST_OF_NAME;
  bool refusesEndLines_ = false;
  std::string nameSeparators_ = " \t:";
  bool namesBeforeColon_ = false;
  std::size_t work_ = 0;
};

}  // namespace halvorn
