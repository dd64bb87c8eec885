/*
 * Turns the lines of one configuration section into typed members and writes changed members back
 * as property lines of the base class. A static table of key rows gives defaults, reading rules
 * and checks. readSection hands each line to the property list and to readLine, which finds the
 * row; readKey, stringValue and readSpecialKey then fill the member. The integer, number and text
 * setters test a value by the same rules before they store it and write its line, so that a later
 * read accepts it. Members and property list describe the same state and have to change together.
 */
#include "config/pv_parvexoptions.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <variant>

#include "core/pv_line_scanner.h"
#include "core/pv_number_text.h"
#include "config/pv_section_source.h"
#include "core/pv_text_utils.h"

namespace halvorn {
namespace {

using C = pv_parvexoptions;

// Indexed by column number. readReviewColWidths falls back to the entry of the same index when a
// width is missing or out of range, so the order must follow PV_REVIEW_COL.
constexpr int32_t kReviewColDefaults[PV_REVIEW_COL_COUNT] = {7, 8, 8, 27, 30, 100, 32, 25, 6, 13, 2, 4, 6, 16, 7};
// The leading zero makes this octal: 0777 is 511 in decimal. It is both the default and the result
// of a UnixDirPerm line without octal digits.
constexpr int32_t kDefaultUnixDirPerm = 0777;
// The limit a row has unless upTo gives it another one.
constexpr std::size_t kValueLength = 255;        // string values
constexpr std::size_t kLongValueLength = 999;    // proxy settings and the server message
constexpr std::size_t kMediumValueLength = 499;  // ICAT filter and taxonomy browser address
constexpr std::size_t kLineLength = pv_section_source::lineCapacity - 1;  // longest line the reader takes whole

// The test for the terminator has to come first: strchr also finds the zero character that ends
// `set`, so without it the loop would run past the end of the text.
const char* skipSet(const char* text, const char* set) {
  while (*text != '\0' && std::strchr(set, *text) != nullptr) ++text;
  return text;
}

// The text after a key's name and one further character (none when the line ends there).
const char* afterOneMore(const char* after) { return *after == '\0' ? after : after + 1; }

// The leading number of `text` after white space, as scanf "%f" or "%lf" reads it.
bool readNumber(const char* text, bool single, double& value) {
  while (pv_line_scanner::isSpace(*text)) ++text;
  // scanf takes a leading plus sign, so one is stepped over before the digits are read.
  if (*text == '+') ++text;
  const char* end = text + std::strlen(text);
  // A number read in single precision keeps the rounding of a float when it is widened: "0.1"
  // gives about 0.1000000015. The setters read their own text the same way, so a member holds what
  // a later read would give.
  if (single) {
    float number = 0;
    const auto result = readDecimal(text, end, number);
    // `value` is left untouched on failure. readKey relies on this: it puts the fallback into
    // `value` beforehand and ignores the result.
    if (result.ec != std::errc()) return false;
    value = number;
    return true;
  }
  double number = 0;
  const auto result = readDecimal(text, end, number);
  if (result.ec != std::errc()) return false;
  value = number;
  return true;
}

// The value after a key: leading blanks, tabs and colons skipped, up to the first character
// of `stops` or the end, at most `maximum` characters.
std::string valueUpTo(const char* after, const char* stops, std::size_t maximum) {
  // After the key, ": a b:c" gives "a" when blank, tab and colon are the stops. With empty stops
  // strcspn runs to the end of the text, and the result is "a b:c". A value longer than the
  // maximum is cut without a report.
  const char* start = skipSet(after, " \t:");
  std::size_t length = std::strcspn(start, stops);
  return std::string(start, std::min(length, maximum));
}

std::string formatFixed(double value, int decimals) {
  // The largest finite double has 309 digits before the point, so these, a sign, the point and the
  // seven decimals used at most here fit into 400 characters.
  char text[400];
  // to_chars does not depend on the locale, so the separator is a point whatever the program has
  // set. It writes no terminator, which is why the string is built from the end pointer.
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return std::string(text, result.ptr);
}

// Takes the digits from the lowest three bits upwards and pads on the left to four characters, as
// printf "%4o" does. 511 yields 7, 7 and 7 and so " 777"; the reader skips the blank in front.
std::string formatOctal(int32_t value) {
  std::string digits;
  uint32_t number = static_cast<uint32_t>(value);
  // The body runs once even for 0, which gives the digit "0" instead of an empty text.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + (number & 7u)));
    number >>= 3;
  } while (number != 0);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), ' ');
  return digits;
}

}  // namespace

// One key of the section: how it is read, what it holds by default and what is checked.
struct pv_parvexoptions::KeyRow {
  // The rules from FlagOff to Address fill a single member and are handled in readKey; those from
  // SubsetsSwitch to CutOut are passed on to readSpecialKey.
  enum class Rule {
    FlagOff,         // second word an integer; true only for 1
    FlagOn,          // as FlagOff, true also when no integer can be read
    Int,             // integer after the key, then the check
    Number,          // floating-point number after the key, then the check
    Token,           // second whitespace-separated word
    Rest,            // rest of the line after blanks, tabs and colons
    Word,            // after blanks, tabs and colons, up to a blank, tab or colon
    QuotedRest,      // rest of the line without its enclosing quotes
    SortOrder,       // rest; anything but the three orders becomes "scoredown"
    IcatFilter,      // word; empty is 1568 and "C"
    Address,         // after blanks, tabs and colons, up to a blank or tab
    SubsetsSwitch,   // an integer; 1 gives 1.0, anything else 0.0
    Octal,           // an octal number, starting value 0777
    ReportNumbers,   // list of numbers and "Auto"
    ReviewWidths,    // fifteen column widths
    AccessionList,   // list of accessions
    BlastAccession,  // accession delimiters
    CutOut,          // one or two limits
    NotRead,         // set only through its setter
  };
  // AtLeast and Between include their limits, Above and Inside do not: CentroidWidth, inside 0 and
  // 10, refuses both 0 and 10.
  enum class Check { None, AtLeast, Between, Above, Inside };
  // What replaces a number that fails its check: the row's default, its lower limit, nothing (the
  // member stays), or a quarter of the sequence length. Low and QuarterSequenceLen take effect in
  // Int rows, Unchanged in Number rows; in the other kind of row they act as Default.
  enum class OnFail { Default, Low, Unchanged, QuarterSequenceLen };
  // What an Int row does when no integer can be read: go on with the member's present value,
  // report and stop, or report and go on with the default.
  enum class Unread { Keep, KeepAndReport, DefaultAndReport };
  using Member = std::variant<std::monostate, bool C::*, int32_t C::*, int64_t C::*, double C::*, std::string C::*>;

  const char* name = "";
  Rule rule = Rule::NotRead;
  // The member type has to suit the rule: readKey fetches flags, integers and strings with
  // std::get, which throws on a mismatch. Rows left at std::monostate have no member here and are
  // served by code of their own.
  Member member;
  // Flags keep 0 or 1 here. Integer defaults lose nothing, since a double holds every 32-bit
  // integer exactly.
  double number = 0;      // default of a boolean or numeric key
  const char* text = "";  // default of a string key
  bool required = false;  // an empty string value is replaced by the default and reported
  std::size_t maximum = kValueLength;
  Check check = Check::None;
  double low = 0;
  double high = 0;
  OnFail onFail = OnFail::Default;
  // Consulted by the Int rule only; a Number row that fails its check is reported in any case.
  bool report = true;
  Unread unread = Unread::Keep;
  bool single = false;        // numbers read in single precision
  bool fromDefault = false;   // numbers read into the default instead of the member
  bool setsPeptides = false;  // MaxSequenceLen: the peptide limit follows

  // The table pairs FlagOff with a default of false and FlagOn with true, so a line without a
  // readable integer gives the flag its default.
  static KeyRow flag(const char* name, bool C::*member, bool value, Rule rule) {
    KeyRow row;
    row.name = name;
    row.member = member;
    row.number = value ? 1 : 0;
    row.rule = rule;
    return row;
  }
  // Until one of the check calls is chained to it, the row accepts any int32_t value.
  static KeyRow integer(const char* name, int32_t C::*member, int32_t value) {
    KeyRow row;
    row.name = name;
    row.member = member;
    row.number = value;
    row.rule = Rule::Int;
    return row;
  }
  static KeyRow real(const char* name, double C::*member, double value) {
    KeyRow row;
    row.name = name;
    row.member = member;
    row.number = value;
    row.rule = Rule::Number;
    return row;
  }
  static KeyRow string(const char* name, std::string C::*member, const char* value, Rule rule) {
    KeyRow row;
    row.name = name;
    row.member = member;
    row.text = value;
    row.rule = rule;
    return row;
  }
  // The member stays std::monostate, so setDefaultsFromTable passes over the row: the default of
  // such a key has to be set in defaultValues.
  static KeyRow special(const char* name, Rule rule) {
    KeyRow row;
    row.name = name;
    row.rule = rule;
    return row;
  }

  // These calls change the row and return it, so that a table entry is one chained expression. The
  // row they work on is a temporary that lives until the table has copied it, so returning a
  // reference is enough.
  KeyRow& atLeast(double value) { return bounded(Check::AtLeast, value, 0); }
  KeyRow& between(double from, double to) { return bounded(Check::Between, from, to); }
  KeyRow& above(double value) { return bounded(Check::Above, value, 0); }
  KeyRow& inside(double from, double to) { return bounded(Check::Inside, from, to); }
  // A row holds a single check: a second call replaces the first. The one-sided checks pass 0 for
  // the limit they do not use.
  KeyRow& bounded(Check kind, double from, double to) {
    check = kind;
    low = from;
    high = to;
    return *this;
  }
  KeyRow& failTo(OnFail value) {
    onFail = value;
    return *this;
  }
  KeyRow& quiet() {
    report = false;
    return *this;
  }
  KeyRow& whenUnread(Unread value) {
    unread = value;
    return *this;
  }
  // Works in both directions: readKey replaces an empty value by the default and reports it, and
  // textReadsBack makes the setter refuse an empty one.
  KeyRow& needed() {
    required = true;
    return *this;
  }
  KeyRow& upTo(std::size_t length) {
    maximum = length;
    return *this;
  }
  KeyRow& singlePrecision() {
    single = true;
    return *this;
  }
  // Matters when the line holds no readable number: the value then returns to the default instead
  // of staying at what an earlier line or a setter left.
  KeyRow& startAtDefault() {
    fromDefault = true;
    return *this;
  }
  KeyRow& limitsPeptides() {
    setsPeptides = true;
    return *this;
  }
  KeyRow& notRead() {
    rule = Rule::NotRead;
    return *this;
  }
  // Takes the place of the null double member passed to real, so the key is read as a
  // floating-point number but stored as an integer.
  KeyRow& int64Member(int64_t C::*target) {
    member = target;
    return *this;
  }

  // Serves the reader and, through readsBack, the setters, so both accept the same range. NaN
  // fails each check except None, because its comparisons are false.
  bool passes(double value) const {
    switch (check) {
      case Check::None:
        return true;
      case Check::AtLeast:
        return value >= low;
      case Check::Between:
        return value >= low && value <= high;
      case Check::Above:
        return value > low;
      case Check::Inside:
        return value > low && value < high;
    }
    return true;
  }
};

// Every key of the section in the order in which a line is tested against them.
const std::vector<pv_parvexoptions::KeyRow>& pv_parvexoptions::keyTable() {
  using R = KeyRow::Rule;
  using F = KeyRow::OnFail;
  using U = KeyRow::Unread;
  using K = KeyRow;
  // Built on the first call and shared by all objects. The rows hold pointers to members rather
  // than addresses, so the object is named at the point of use with this->*.
  static const std::vector<KeyRow> table = {
      K::flag("SaveLastQueryAsc", &C::saveLastQueryAsc_, false, R::FlagOff),
      K::flag("SaveEveryLastQueryAsc", &C::saveEveryLastQueryAsc_, true, R::FlagOn),
      K::string("LastQueryAscFile", &C::lastQueryAscFile_, "../logs/lastquery.asc", R::Token).needed(),
      K::string("ErrorLogFile", &C::errorLogFile_, "../logs/errorlog.txt", R::Token).needed(),
      K::string("SearchLogFile", &C::searchLogFile_, "../logs/searches.log", R::Token).needed(),
      K::string("MonitorLogFile", &C::monitorLogFile_, "../logs/monitor.log", R::Token).needed(),
      K::string("InterFileBasePath", &C::interFileBasePath_, "C:/InetPub/Parvex/data", R::Token).needed(),
      K::string("InterFileRelPath", &C::interFileRelPath_, "../data", R::Token).needed(),
      K::string("ParvexCmdLine", &C::parvexCmdLine_, "../cgi/nph-parvex.exe", R::Token).needed(),
      K::string("TestDirectory", &C::testDirectory_, "../data/test", R::Token).needed(),
      K::string("ParvexControlFile", &C::parvexControlFile_, "../data/parvex.control", R::Token).needed(),
      K::string("ParvexNodeControlFile", &C::parvexNodeControlFile_, "../data/parvexnode.control", R::Token).needed(),
      K::string("ParvexJobIdFile", &C::parvexJobIdFile_, "../data/parvex.job", R::Token).needed(),
      K::string("GetSeqJobIdFile", &C::getSeqJobIdFile_, "../data/getseq.job", R::Token).needed(),
      K::integer("UniqueJobStartNumber", &C::uniqueJobStartNumber_, 1).atLeast(0),
      K::string("ResultsPerlScript", &C::resultsPerlScript_, "../cgi/master_results.pl", R::Token).needed(),
      K::string("NoResultsScript", &C::noResultsScript_, "../cgi/master_results.pl", R::Token).needed(),
      K::string("ResultsFullURL", &C::resultsFullURL_, "http://www.parvex.example/cgi/master_results.pl", R::Token)
          .needed(),
      K::string("LogoImageFile", &C::logoImageFile_, "../images/88x31_logo_white.gif", R::Token).needed(),
      K::integer("MassDecimalPlaces", &C::massDecimalPlaces_, 2),
      K::integer("IonsDecimalPlaces", &C::ionsDecimalPlaces_, 2),
      K::integer("IntensitySigFigs", &C::intensitySigFigs_, 2),
      K::flag("EmailUsersEnabled", &C::emailUsersEnabled_, false, R::FlagOff),
      K::flag("EmailErrorsEnabled", &C::emailErrorsEnabled_, false, R::FlagOff),
      K::integer("MailTransport", &C::mailTransport_, 2).between(0, 3),
      K::string("EmailService", &C::emailService_, "", R::Token),
      K::string("EmailPassword", &C::emailPassword_, "", R::Token),
      K::string("EmailProfile", &C::emailProfile_, "", R::Rest),
      K::string("sendmailPath", &C::sendmailPath_, "/usr/lib/sendmail", R::Token).needed(),
      K::string("EmailFromUser", &C::emailFromUser_, "", R::Token),
      K::string("EmailFromTextName", &C::emailFromTextName_, "", R::QuotedRest).upTo(256),
      K::integer("EmailTimeOutPeriod", &C::emailTimeOutPeriod_, 120).atLeast(1),
      K::integer("MonitorEmailCheckFreq", &C::monitorEmailCheckFreq_, 300).atLeast(1),
      K::string("MailTempFile", &C::mailTempFile_, "C:/TEMP/MXXXXXX", R::Token).needed(),
      K::string("ErrMessageEmailTo", &C::errMessageEmailTo_, "", R::Token),
      K::integer("MonitorTestTimeout", &C::monitorTestTimeout_, 1200).atLeast(1),
      K::string("NTMonitorGroup", &C::ntMonitorGroup_, "Administrators", R::Rest).needed(),
      K::string("NTIUserGroup", &C::ntIUserGroup_, "Guests", R::Rest).needed(),
      K::integer("UnixWebUserGroup", &C::unixWebUserGroup_, -1),
      K::flag("ForkForUnixApache", &C::forkForUnixApache_, false, R::FlagOff),
      K::integer("SeparateLockMem", &C::separateLockMem_, 0).atLeast(0),
      K::string("FormVersion", &C::formVersion_, "1.01", R::Token).needed(),
      K::integer("MaxSequenceLen", &C::maxSequenceLen_, 50000).atLeast(1).limitsPeptides(),
      K::integer("MaxConcurrentSearches", &C::maxConcurrentSearches_, 10).atLeast(1),
      K::integer("MaxSearchesPerUser", &C::maxSearchesPerUser_, 0).atLeast(0),
      K::real("CentroidWidth", &C::centroidWidth_, 0.25)
          .singlePrecision()
          .startAtDefault()
          .inside(0, 10)
          .failTo(F::Unchanged),
      K::integer("MaxDescriptionLen", &C::maxDescriptionLen_, 100).atLeast(1),
      K::integer("MaxNumPeptides", &C::maxNumPeptides_, 12500).atLeast(1).failTo(F::QuarterSequenceLen),
      K::real("Vmemory", nullptr, -1)
          .int64Member(&C::vmemory_)
          .singlePrecision()
          .startAtDefault()
          .atLeast(-1)
          .failTo(F::Unchanged),
      K::special("ReportNumberChoices", R::ReportNumbers),
      K::special("ReviewColWidths", R::ReviewWidths),
      K::string("proxy_server", &C::proxyServer_, "", R::Token).upTo(kLongValueLength),
      K::string("proxy_username", &C::proxyUsername_, "", R::Token).upTo(kLongValueLength),
      K::string("proxy_password", &C::proxyPassword_, "", R::Token).upTo(kLongValueLength),
      K::integer("MinPepLenInPepSummary", &C::minPepLenInPepSummary_, 5).between(1, 9).quiet(),
      K::integer("MaxQueries", &C::maxQueries_, 10000).atLeast(10).failTo(F::Low).quiet(),
      K::special("ShowSubsets", R::SubsetsSwitch),
      K::flag("RequireBoldRed", &C::requireBoldRed_, false, R::FlagOff),
      K::real("SigThreshold", &C::sigThreshold_, 0.05).startAtDefault().atLeast(0).failTo(F::Unchanged),
      K::integer("MaxVarMods", &C::maxVarMods_, 9).atLeast(0),
      K::integer("MaxEtVarMods", &C::maxEtVarMods_, 2).atLeast(0),
      K::integer("ErrTolMaxAccessions", &C::errTolMaxAccessions_, 0).atLeast(0),
      K::real("IgnoreIonsScoreBelow", &C::ignoreIonsScoreBelow_, 0.0).atLeast(0),
      K::string("MonitorPidFile", &C::monitorPidFile_, "../bin/monitor.pid", R::Token).needed(),
      K::flag("StoreModPermutations", &C::storeModPermutations_, true, R::FlagOn),
      K::integer("ProteinsInResultsFile", &C::proteinsInResultsFile_, 2).between(1, 3),
      K::string("ParvexMessage", &C::parvexMessage_, "", R::Rest).upTo(kLongValueLength),
      K::integer("SplitNumberOfQueries", &C::splitNumberOfQueries_, 1000).atLeast(1),
      K::integer("SplitDataFileSize", &C::splitDataFileSize_, 10000000).atLeast(1),
      K::flag("MoveOldDbToOldDir", &C::moveOldDbToOldDir_, true, R::FlagOn),
      K::flag("RemoveOldIndexFiles", &C::removeOldIndexFiles_, true, R::FlagOn),
      K::integer("FeatureTableLength", &C::featureTableLength_, 30000).atLeast(0),
      K::real("FeatureTableMinScore", &C::featureTableMinScore_, 13.0)
          .singlePrecision()
          .startAtDefault()
          .above(0)
          .failTo(F::Unchanged),
      K::string("ICATLight", &C::icatLight_, "ICAT_light", R::Rest),
      K::string("ICATHeavy", &C::icatHeavy_, "ICAT_heavy", R::Rest),
      K::string("ICATFilter", &C::icatFilter_, "C", R::IcatFilter).upTo(kMediumValueLength),
      K::string("ICATQuantitationMethod", &C::icatQuantitationMethod_, "ICAT", R::Rest),
      K::special("IgnoreDupeAccessions", R::AccessionList),
      K::special("GetSeqBlastAccession", R::BlastAccession),
      K::integer("MinPeakIteration", &C::minPeakIteration_, 1).between(1, 10),
      K::flag("EncryptURL", &C::encryptURL_, false, R::FlagOff),
      K::special("UnixDirPerm", R::Octal),
      K::integer("Mudpit", &C::mudpit_, 1000).whenUnread(U::KeepAndReport),
      K::special("PrecursorCutOut", R::CutOut),
      K::flag("AutoSelectCharge", &C::autoSelectCharge_, true, R::FlagOn),
      K::string("TaxBrowserURL", &C::taxBrowserURL_, "", R::Address).upTo(kMediumValueLength),
      K::integer("MinPepLenInSearch", &C::minPepLenInSearch_, 3).whenUnread(U::DefaultAndReport),
      K::integer("MaxPepNumVarMods", &C::maxPepNumVarMods_, 5).whenUnread(U::DefaultAndReport),
      K::flag("IteratePMFIntensities", &C::iteratePMFIntensities_, true, R::FlagOn),
      K::string("ResultsFileFormatVersion", &C::resultsFileFormatVersion_, "", R::Rest),
      K::string("SortUnassigned", &C::sortUnassigned_, "scoredown", R::SortOrder),
      // Written by their setters, so read back as well.
      K::integer("SelectSwitch", &C::selectSwitch_, 1000),
      K::real("MudpitSwitch", &C::mudpitSwitch_, 0.001),
  };
  return table;
}

// Among several lines of one name the base goes by the last, which agrees with the reader, where a
// later line of a single-valued key overwrites the earlier one.
pv_parvexoptions::pv_parvexoptions() : pv_customproperty(LAST_OF_SAME_NAME) { defaultValues(); }
pv_parvexoptions::pv_parvexoptions(const pv_parvexoptions& src) = default;
pv_parvexoptions& pv_parvexoptions::operator=(const pv_parvexoptions& src) = default;
pv_parvexoptions::~pv_parvexoptions() = default;

// The assignment covers the base part as well as the members, so the property lines travel with
// the values they belong to. A null source changes nothing.
void pv_parvexoptions::copyFrom(const pv_parvexoptions* src) {
  if (src == nullptr || src == this) return;
  *this = *src;
}

// The base is reset first, so that the delimiter and the refusal of line ends set after it stay in
// force. Keys whose rows have no member are then set one by one; a new key of that kind needs its
// own line here.
void pv_parvexoptions::defaultValues() {
  pv_customproperty::defaultValues();
  refuseEndLines();
  setDefaultDelimiter(" ");
  sectionAvailable_ = false;
  setDefaultsFromTable();
  reportNumberChoices_.clear();
  // Counts the choices the reader has already checked and must return to 0 with the list. A count
  // left over would let the first choices of the next read go unchecked.
  reportNumberChoicesChecked_ = 0;
  ignoreDupeAccessions_.assign(1, "EST_others");
  // Gives the vector its full size of PV_REVIEW_COL_COUNT, on which the indexing in the reader,
  // the getter and the setter relies.
  reviewColWidths_.assign(std::begin(kReviewColDefaults), std::end(kReviewColDefaults));
  getSeqBlastAccession_.defaultValues();
  showSubsets_ = 0.0;
  unixDirPerm_ = kDefaultUnixDirPerm;
  // Becomes true when a UnixDirPerm line is read, which lets a caller tell a 0777 given in the
  // file from the default.
  unixDirPermDefined_ = false;
  // A pair of -1 is also what the reader falls back to when it cannot take a PrecursorCutOut line.
  precursorCutOutLower_ = -1.0;
  precursorCutOutUpper_ = -1.0;
}

void pv_parvexoptions::setDefaultsFromTable() {
  // get_if returns null for the types a row does not hold, so at most one of the five tests acts
  // on a row, and none acts on a row made by special.
  for (const KeyRow& row : keyTable()) {
    if (auto* m = std::get_if<bool C::*>(&row.member)) this->** m = row.number != 0;
    if (auto* m = std::get_if<int32_t C::*>(&row.member)) this->** m = static_cast<int32_t>(row.number);
    if (auto* m = std::get_if<int64_t C::*>(&row.member)) this->** m = static_cast<int64_t>(row.number);
    if (auto* m = std::get_if<double C::*>(&row.member)) this->** m = row.number;
    if (auto* m = std::get_if<std::string C::*>(&row.member)) this->** m = row.text;
  }
}

bool pv_parvexoptions::isSectionAvailable() const { return sectionAvailable_; }
void pv_parvexoptions::setSectionAvailable(bool available) { sectionAvailable_ = available; }

// Nothing is reset here: a key missing from the section keeps what it held, which in a new object
// is its default. Reading into a used object needs defaultValues first if the old values are not
// to remain.
void pv_parvexoptions::readSection(pv_section_source& in) {
  sectionAvailable_ = true;
  // The returned buffer is trimmed in place. The blanks at the end must go before the keys are
  // read, or a key that takes the rest of the line would keep them in its value.
  while (char* line = in.nextSectionLine()) {
    char* end = line + std::strlen(line);
    while (end > line && std::strchr(" \t\r\n", end[-1]) != nullptr) *--end = '\0';
    // Done before the line is matched and whatever the outcome, so a line with an unknown key is
    // handed to the property list too.
    appendText(line, false);
    readLine(line, in);
  }
}

void pv_parvexoptions::readLine(const char* line, pv_section_source& in) {
  for (const KeyRow& row : keyTable()) {
    if (row.rule == KeyRow::Rule::NotRead) continue;
    const std::size_t length = std::strlen(row.name);
    // Letter case counts in key names, so "mudpit 5" matches no row.
    if (std::strncmp(line, row.name, length) != 0) continue;
    const char next = line[length];
    // Without this test a line for MudpitSwitch would also match the shorter name Mudpit. Here the
    // character after that name is 'S', so the row is passed over.
    if (next != '\0' && next != ' ' && next != '\t' && next != ':') continue;
    readKey(row, line, in);
  }
}

void pv_parvexoptions::readKey(const KeyRow& row, const char* line, pv_section_source& in) {
  using R = KeyRow::Rule;
  const char* after = line + std::strlen(row.name);
  // Records the file name and the whole line and does nothing more: the code that calls it still
  // has to store a replacement or return.
  auto reportLine = [&]() { in.errs().setError(1542, in.fileName().c_str(), line); };
  switch (row.rule) {
    case R::FlagOff:
    case R::FlagOn: {
      // The scanner starts at the key and drops the first word, so the value must be the second
      // one. In "EncryptURL : 1" that is the colon: no integer is read and the flag becomes false.
      pv_line_scanner scanner(line);
      std::string key;
      int32_t value = 0;
      scanner.readWord(key, std::string::npos);
      const bool read = scanner.readInt(value);
      // An integer other than 1 means false under both rules: "StoreModPermutations 2" gives
      // false, whereas "StoreModPermutations yes" holds no integer and gives true.
      this->*std::get<bool C::*>(row.member) = read ? value == 1 : row.rule == R::FlagOn;
      return;
    }
    case R::Int: {
      int32_t C::*member = std::get<int32_t C::*>(row.member);
      // Starting from the member lets a row with Unread::Keep pass through the check and the store
      // below with its present value.
      int32_t value = this->*member;
      pv_line_scanner scanner(after);
      if (!scanner.readInt(value)) {
        // Returning here leaves the member alone and skips the check; the default chosen in the
        // next branch still goes through it.
        if (row.unread == KeyRow::Unread::KeepAndReport) return reportLine();
        if (row.unread == KeyRow::Unread::DefaultAndReport) {
          value = static_cast<int32_t>(row.number);
          reportLine();
        }
      }
      if (!row.passes(value)) {
        if (row.report) reportLine();
        // With a sequence length of 50000, "MaxNumPeptides 0" becomes 50000 / 4 = 12500.
        // "MaxQueries 5" is raised to its lower limit 10, and "MinPepLenInPepSummary 12" becomes
        // the default 5.
        value = row.onFail == KeyRow::OnFail::Low                  ? static_cast<int32_t>(row.low)
                : row.onFail == KeyRow::OnFail::QuarterSequenceLen ? maxSequenceLen_ / 4
                                                                   : static_cast<int32_t>(row.number);
      }
      this->*member = value;
      // "MaxSequenceLen 20000" sets the peptide limit to 5000. The order of the lines counts: a
      // MaxNumPeptides line further down overrides this figure, one further up is overridden by
      // it.
      if (row.setsPeptides) maxNumPeptides_ = value / 4;
      return;
    }
    case R::Number: {
      auto* asInt64 = std::get_if<int64_t C::*>(&row.member);
      auto* asDouble = std::get_if<double C::*>(&row.member);
      // The value to fall back on when no number can be read: CentroidWidth returns to 0.25, while
      // IgnoreIonsScoreBelow keeps what it holds.
      double value = row.fromDefault ? row.number : (asDouble != nullptr ? this->**asDouble : 0.0);
      readNumber(after, row.single, value);
      // Converting a double outside the range of int64_t is undefined. The bound of 9.2e18 lies a
      // little below 2 to the power 63, about 9.223e18, so a value within it can be converted.
      const bool fitsInt64 = asInt64 == nullptr || std::fabs(value) < 9.2e18;
      if (!row.passes(value) || !fitsInt64) {
        reportLine();
        // The member keeps its earlier value, not the default: "SigThreshold -1" after
        // "SigThreshold 0.01" leaves 0.01.
        if (row.onFail == KeyRow::OnFail::Unchanged) return;
        value = row.number;
      }
      if (asInt64 != nullptr) this->** asInt64 = static_cast<int64_t>(value);
      if (asDouble != nullptr) this->** asDouble = value;
      return;
    }
    case R::Token:
    case R::Rest:
    case R::Word:
    case R::QuotedRest:
    case R::SortOrder:
    case R::IcatFilter:
    case R::Address: {
      std::string value = stringValue(row, line, after);
      // An empty filter has an error code of its own. Since the default is filled in at once, the
      // test for required keys below does not see an empty value and adds no second report.
      if (value.empty() && row.rule == R::IcatFilter) {
        in.errs().setError(1568);
        value = row.text;
      }
      // A required key that stands alone on its line gets its default, so a read does not leave
      // such a member empty.
      if (value.empty() && row.required) {
        reportLine();
        value = row.text;
      }
      this->*std::get<std::string C::*>(row.member) = value;
      return;
    }
    default:
      readSpecialKey(row, line, after, in);
  }
}

// The value of a string key's line as its reading rule takes it (before an empty value of a
// required key is replaced).
std::string pv_parvexoptions::stringValue(const KeyRow& row, const char* line, const char* after) {
  using R = KeyRow::Rule;
  // textReadsBack runs the texts of the setters through this same function, so a change to a rule
  // here also changes what the setters accept.
  std::string value;
  if (row.rule == R::Token) {
    pv_line_scanner scanner(line);
    scanner.readWord(value, std::string::npos);
    // The word read before this one was the key. If no second word follows, the value is cleared,
    // so that the key's own name is not taken for it.
    if (!scanner.readWord(value, row.maximum)) value.clear();
  } else if (row.rule == R::Rest || row.rule == R::SortOrder) {
    // Empty stops leave blanks and colons inside the value; the blanks at its end have already
    // been removed by the caller.
    value = valueUpTo(after, "", row.maximum);
  } else if (row.rule == R::Word || row.rule == R::IcatFilter) {
    value = valueUpTo(after, " \t:", row.maximum);
  } else if (row.rule == R::Address) {
    // A colon does not end the value under this rule, so an address is not cut after its scheme
    // name.
    value = valueUpTo(after, " \t", row.maximum);
  } else {
    // Only QuotedRest gets here, and the section reader takes off the quotes.
    value = pv_section_source::readToEndOfLine(after, static_cast<int>(row.maximum));
  }
  // The comparison is exact, letter case included, and the replacement is made without a report:
  // "ScoreDown" also ends as "scoredown".
  if (row.rule == R::SortOrder && value != "scoredown" && value != "queryup" && value != "intdown")
    value = "scoredown";
  return value;
}

void pv_parvexoptions::readSpecialKey(const KeyRow& row, const char* line, const char* after, pv_section_source& in) {
  using R = KeyRow::Rule;
  switch (row.rule) {
    case R::SubsetsSwitch: {
      // Starting at 0 means that a line without an integer switches the subsets off.
      int32_t value = 0;
      pv_line_scanner(after).readInt(value);
      showSubsets_ = value == 1 ? 1.0 : 0.0;
      return;
    }
    case R::Octal: {
      const char* digits = skipSet(after, " \t\r\n\v\f");
      int64_t value = kDefaultUnixDirPerm;
      // Without an octal digit the value stays at 0777 instead of becoming 0, which would be a
      // permission of its own.
      if (*digits >= '0' && *digits <= '7') {
        value = 0;
        for (; *digits >= '0' && *digits <= '7'; ++digits) {
          // "755" gives 7, then 7 * 8 + 5 = 61, then 61 * 8 + 5 = 493. Once the value is above
          // INT32_MAX it stops growing, so a long row of digits cannot overflow int64_t; it is cut
          // to INT32_MAX afterwards.
          if (value <= INT32_MAX) value = value * 8 + (*digits - '0');
        }
        if (value > INT32_MAX) value = INT32_MAX;
      }
      unixDirPerm_ = static_cast<int32_t>(value);
      // Set even when the line held no octal digit and 0777 was kept.
      unixDirPermDefined_ = true;
      return;
    }
    case R::ReportNumbers:
      return readReportNumberChoices(line, after, in);
    case R::ReviewWidths:
      return readReviewColWidths(line, after, in);
    case R::AccessionList:
      return readIgnoreDupeAccessions(after);
    case R::BlastAccession:
      return readBlastAccession(line, after, in);
    case R::CutOut:
      return readPrecursorCutOut(line, after, in);
    default:
      return;
  }
}

// Adds to the list already held, so several lines of this key build up one list in the order in
// which they are read.
void pv_parvexoptions::readReportNumberChoices(const char* line, const char* after, pv_section_source& in) {
  // One character after the key is stepped over whatever it is, and then the blanks, tabs and
  // colons that follow.
  const char* item = skipSet(afterOneMore(after), " \t:");
  bool stopped = false;
  while (*item != '\0') {
    const std::size_t length = std::strcspn(item, " ,\t");
    int32_t value = 0;
    // Only the first four letters are compared, without regard to case, so "AUTO" counts and so
    // does a longer word that begins with it. The list holds -1 for such an item.
    if (length >= 4 && compareStartNoCase(item, "Auto", 4) == 0) {
      reportNumberChoices_.push_back(-1);
    } else if (pv_line_scanner(std::string(item, length).c_str()).readInt(value)) {
      reportNumberChoices_.push_back(value);
    } else {
      // An item that is neither "Auto" nor a number ends the reading of the line: "5,10,x,20" adds
      // 5 and 10, drops the rest and is reported.
      stopped = true;
      break;
    }
    item = skipSet(item + length, " ,\t");
  }
  if (stopped) in.errs().setError(1542, in.fileName().c_str(), line);
  // A line without choices counts as an error only while the list is empty; after an earlier line
  // that gave some it passes.
  if (reportNumberChoices_.empty()) {
    in.errs().setError(1542, in.fileName().c_str(), line);
    return;
  }
  // The first invalid choice of the whole list is replaced; the choices before it are valid,
  // so the next line's check starts after it.
  for (; reportNumberChoicesChecked_ < reportNumberChoices_.size(); ++reportNumberChoicesChecked_) {
    int32_t& choice = reportNumberChoices_[reportNumberChoicesChecked_];
    if (choice >= 1 || choice == -1) continue;
    choice = 10;
    in.errs().setError(1542, in.fileName().c_str(), line);
    ++reportNumberChoicesChecked_;
    break;
  }
}

void pv_parvexoptions::readReviewColWidths(const char* line, const char* after, pv_section_source& in) {
  const char* token = skipSet(after, " ,\t");
  bool outOfRange = false;
  // The loop follows the columns, not the words: a short line gives the remaining columns their
  // defaults, and words beyond the last column are ignored.
  for (int column = 0; column < PV_REVIEW_COL_COUNT; ++column) {
    // Set before the word is looked at, so that a width from an earlier line does not survive when
    // this line has none or a bad one.
    reviewColWidths_[column] = kReviewColDefaults[column];
    if (*token == '\0') continue;
    const std::size_t length = std::strcspn(token, " ,\t");
    const int32_t width = pv_line_scanner::atoi(std::string(token, length).c_str());
    // "5,1,400" gives the first column 5. Both 1 and 400 are out of range, so the next two columns
    // keep their defaults 8 and 8, and the line is reported once, after the loop.
    if (width >= 2 && width <= 300) {
      reviewColWidths_[column] = width;
    } else {
      outOfRange = true;
    }
    // A run of separators counts as one, so "5,,9" gives widths to two columns and does not leave
    // an empty one between them.
    token = skipSet(token + length, " ,\t");
  }
  if (outOfRange) in.errs().setError(1542, in.fileName().c_str(), line);
}

void pv_parvexoptions::readIgnoreDupeAccessions(const char* after) {
  // Each line replaces the whole list, the default entry included, and the key alone leaves the
  // list empty.
  ignoreDupeAccessions_.clear();
  const char* item = skipSet(skipSet(afterOneMore(after), " \t:"), " ,\t");
  while (*item != '\0') {
    const std::size_t length = std::strcspn(item, " ,\t");
    // Entries keep their order and letter case, and repeats are not removed.
    ignoreDupeAccessions_.emplace_back(item, length);
    item = skipSet(item + length, " ,\t");
  }
}

void pv_parvexoptions::readBlastAccession(const char* line, const char* after, pv_section_source& in) {
  const char* text = skipSet(after, " \t:");
  // The key alone changes nothing and is not reported.
  if (*text == '\0') return;
  if (compareStartNoCase(text, "REGEX", 5) == 0) {
    getSeqBlastAccession_.setUseRegex(true);
    return;
  }
  // Takes effect before the form of the line is checked, so a malformed line also ends the use of
  // the regular expression.
  getSeqBlastAccession_.setUseRegex(false);
  auto reportLine = [&]() { in.errs().setError(1542, in.fileName().c_str(), line); };
  // The line has the form "(ab),(cd),(4)". The first "),(" ends the start text "ab", the next one
  // ends the stop text "cd", and 4 is the minimum length.
  const char* firstGap = text[0] == '(' ? std::strstr(text, "),(") : nullptr;
  if (firstGap == nullptr) return reportLine();
  const std::string start(text + 1, firstGap);
  // The stop held so far goes back in with the new start, so a line that fails further on keeps
  // the old stop. It is copied first, because what getStop returns may refer to storage inside the
  // object being changed.
  getSeqBlastAccession_.setStartAndStop(start.c_str(), std::string(getSeqBlastAccession_.getStop()).c_str());
  const char* stopBegin = firstGap + 3;
  // The stop text cannot contain a closing parenthesis, because the first one found has to begin
  // the next "),(". The start text can, as long as ",(" does not follow it.
  const char* stopEnd = std::strchr(stopBegin, ')');
  if (stopEnd == nullptr || std::strncmp(stopEnd, "),(", 3) != 0) return reportLine();
  getSeqBlastAccession_.setStartAndStop(start.c_str(), std::string(stopBegin, stopEnd).c_str());
  const char* digits = stopEnd + 3;
  if (*digits < '0' || *digits > '9') return reportLine();
  getSeqBlastAccession_.setMinLength(pv_line_scanner::atoi(digits));
  if (digits[1] != ')') reportLine();
}

void pv_parvexoptions::readPrecursorCutOut(const char* line, const char* after, pv_section_source& in) {
  // Both limits go back to -1 together, so that no half of a bad line remains.
  auto fail = [&]() {
    precursorCutOutLower_ = -1.0;
    precursorCutOutUpper_ = -1.0;
    in.errs().setError(1542, in.fileName().c_str(), line);
  };
  const char* first = skipSet(afterOneMore(after), " \t:");
  const std::size_t firstLength = std::strcspn(first, " ,\t");
  double lower = 0;
  if (!readNumber(std::string(first, firstLength).c_str(), true, lower)) return fail();
  const char* rest = first + firstLength;
  if (*rest == '\0') {
    // A limit standing alone is taken only when it is -1, with some tolerance for rounding: "-1"
    // sets both limits to -1, while "5" is reported and resets them.
    if (std::fabs(lower + 1.0) >= 0.01) return fail();
    precursorCutOutLower_ = lower;
    precursorCutOutUpper_ = lower;
    return;
  }
  precursorCutOutLower_ = lower;
  precursorCutOutUpper_ = lower;
  // One separator character is stepped over; setPrecursorCutOut writes a single comma at this
  // place.
  const char* second = rest + 1;
  double upper = 0;
  // "2,17" is kept and equal limits are allowed, but "17,2" fails and leaves -1 and -1.
  if (!readNumber(std::string(second, std::strcspn(second, " ,\t")).c_str(), true, upper) || upper < lower)
    return fail();
  precursorCutOutUpper_ = upper;
}

// Null means that the key has no row; the functions that call this then treat the key as having no
// check of its own.
const pv_parvexoptions::KeyRow* pv_parvexoptions::rowOf(const char* key) {
  for (const KeyRow& row : keyTable()) {
    if (std::strcmp(row.name, key) == 0) return &row;
  }
  return nullptr;
}

// Whether the reader keeps `value` for the key: a value it would replace by another is refused.
bool pv_parvexoptions::readsBack(const char* key, double value) {
  // Tested first, because a row without a check would let NaN and infinity through.
  if (!std::isfinite(value)) return false;
  const KeyRow* row = rowOf(key);
  return row == nullptr || row->passes(value);
}

// The line of `key` that the reader takes (the last one of that name) splits at the blanks and
// tabs after the key: a colon among them would hide the value from the reader. The colons at the
// front of the value just `written` are held in the delimiter too (as a read of the line holds
// them) and stay: they belong to the value.
void pv_parvexoptions::keepValueReadable(const char* key, const std::string& written) {
  using R = KeyRow::Rule;
  const KeyRow* row = rowOf(key);
  const R rule = row == nullptr ? R::NotRead : row->rule;
  // These readers pass over colons after the key themselves.
  if (rule == R::Rest || rule == R::Word || rule == R::SortOrder || rule == R::IcatFilter || rule == R::Address ||
      rule == R::ReportNumbers || rule == R::AccessionList || rule == R::BlastAccession || rule == R::CutOut) {
    return;
  }
  // Searched from the end, because the last line of the name is the one that counts; earlier ones
  // are left alone.
  for (int i = getNumberOfProperties() - 1; i >= 0; --i) {
    if (getPropertyName(i) != key) continue;
    const std::string delimiter = getDelimiterByNumber(i);
    // The number of characters by which the written text exceeds the stored value is the number of
    // its leading colons now held in the delimiter. If ":abc" is stored as "abc" behind the
    // delimiter " :", held is 1 and own is 2 - 1 = 1.
    const std::size_t held = written.size() - std::min(written.size(), getPropValStringByNumber(i).size());
    const std::size_t own = delimiter.size() - std::min(delimiter.size(), held);
    // Only the part in front of the value's own colons is tested. For the delimiter " : " and a
    // number, own is 3 and the colon stands at position 1, so the default delimiter replaces it.
    // With blanks and tabs alone the search gives npos, which is not below own, and nothing
    // changes.
    if (delimiter.find_first_not_of(" \t") < own)
      setDelimiterByNumber(i, (getDefaultDelimiter() + delimiter.substr(own)).c_str());
    return;
  }
}

// There is no value to refuse, so this returns nothing. The delimiter comes last, here and in the
// functions below, because the line has to exist before its delimiter can be looked up.
void pv_parvexoptions::setBoolKey(bool C::*member, const char* key, bool value) {
  this->*member = value;
  setPropValBoolByName(key, value, false);
  keepValueReadable(key);
}

bool pv_parvexoptions::setIntKey(int32_t C::*member, const char* key, int32_t value) {
  // Refusal comes before any change, so the member and its line still agree afterwards:
  // MailTransport takes 0 to 3, and 4 returns false with both as they were.
  if (!readsBack(key, value)) return false;
  this->*member = value;
  setPropValIntByName(key, value, false);
  keepValueReadable(key);
  return true;
}

// The number the reader takes from `text`, the value a setter writes: in single precision
// where the key is read so. False when the reader would not keep it.
bool pv_parvexoptions::numberReadBack(const char* key, const std::string& text, double& value) {
  const KeyRow* row = rowOf(key);
  const bool single = row != nullptr && row->single;
  // The text is read first because the check applies to the number after rounding, not to the one
  // the caller passed.
  return readNumber(text.c_str(), single, value) && readsBack(key, value);
}

// The member holds what the line holds, as the reader will take it: a value beyond the
// precision in which the key is read is held as the reader gives it back.
bool pv_parvexoptions::setInt64Key(int64_t C::*member, const char* key, int64_t value) {
  const std::string text = std::to_string(value);
  double read = 0;
  // The negated comparison also refuses NaN, and the bound keeps the cast below defined. The
  // largest int64_t is refused, since it reads back as about 9.223e18.
  if (!numberReadBack(key, text, read) || !(std::fabs(read) < 9.2e18)) return false;
  // A float holds all whole numbers exactly only up to 2 to the power 24. For Vmemory, 16777217
  // goes to the line as it is, while the member becomes 16777216.
  this->*member = static_cast<int64_t>(read);
  setPropValStringByName(key, text.c_str(), false);
  keepValueReadable(key);
  return true;
}

bool pv_parvexoptions::setDoubleKey(double C::*member, const char* key, double value) {
  // Done before formatting, which would turn such a value into a word like "inf".
  if (!std::isfinite(value)) return false;
  // The line keeps seven decimals, and they decide: for FeatureTableMinScore 0.00000001 becomes
  // "0.0000000", reads back as 0 and is refused, as that key has to be above 0.
  const std::string text = formatFixed(value, 7);
  double read = 0;
  if (!numberReadBack(key, text, read)) return false;
  this->*member = read;
  setPropValStringByName(key, text.c_str(), false);
  keepValueReadable(key);
  return true;
}

// Whether a line of `key` holding `value` fits the reader's line and reads back as `value`.
bool pv_parvexoptions::textReadsBack(const char* key, const std::string& value) {
  // Builds the line as it stands with a single blank after the key, so that it can be put through
  // the reader's own rules below.
  std::string line = std::string(key) + " " + value;
  // A line break inside the value would end the line early and turn the rest into a line of its
  // own.
  if (line.size() > kLineLength || value.find_first_of("\r\n") != std::string::npos) return false;
  const KeyRow* row = rowOf(key);
  if (row == nullptr) return true;
  // The reader drops the blanks at the end of a line.
  const std::size_t last = line.find_last_not_of(" \t");
  // The line begins with the key, so a last character that is no blank is found even for an empty
  // value.
  line.erase(last + 1);
  // Keys whose rows have no string member stop here: for the two list keys this function tests the
  // length and the line breaks only.
  if (!std::holds_alternative<std::string C::*>(row->member)) return true;
  const std::string read = stringValue(*row, line.c_str(), line.c_str() + std::strlen(key));
  // "a b" for EmailFromUser reads back as "a" and is refused. An empty text does read back as
  // empty, but readKey would then fill in the default of a required key or of the ICAT filter,
  // hence the second condition.
  return read == value && !(value.empty() && (row->required || row->rule == KeyRow::Rule::IcatFilter));
}

// A text the reader would take otherwise (cut at a blank, a colon or its length, stripped of
// blanks or quotes, replaced by the default or by another order) is refused.
bool pv_parvexoptions::setStringKey(std::string C::*member, const char* key, const char* value) {
  // Null counts as an empty text: it clears an optional key and is refused for a required one.
  const std::string text = value == nullptr ? std::string() : std::string(value);
  // The member changes only after the text has passed and the base has taken it, so a refused text
  // leaves the old value in place.
  if (!textReadsBack(key, text) || !setPropValStringByName(key, text.c_str(), false)) return false;
  this->*member = text;
  keepValueReadable(key, text);
  // The reader drops the blanks at the end of a line: an empty value is written as the key
  // alone, as a read of the line would keep it.
  if (text.empty()) {
    // Only the last line of the name loses its delimiter, the same one that keepValueReadable
    // looks at.
    for (int i = getNumberOfProperties() - 1; i >= 0; --i) {
      if (getPropertyName(i) != key) continue;
      setDelimiterByNumber(i, "");
      break;
    }
  }
  return true;
}

bool pv_parvexoptions::isSaveLastQueryAsc() const { return saveLastQueryAsc_; }
void pv_parvexoptions::setSaveLastQueryAsc(bool value) {
  setBoolKey(&pv_parvexoptions::saveLastQueryAsc_, "SaveLastQueryAsc", value);
}
bool pv_parvexoptions::isSaveEveryLastQueryAsc() const { return saveEveryLastQueryAsc_; }
void pv_parvexoptions::setSaveEveryLastQueryAsc(bool value) {
  setBoolKey(&pv_parvexoptions::saveEveryLastQueryAsc_, "SaveEveryLastQueryAsc", value);
}
std::string pv_parvexoptions::getLastQueryAscFile() const { return lastQueryAscFile_; }
bool pv_parvexoptions::setLastQueryAscFile(const char* value) {
  return setStringKey(&pv_parvexoptions::lastQueryAscFile_, "LastQueryAscFile", value);
}
std::string pv_parvexoptions::getErrorLogFile() const { return errorLogFile_; }
bool pv_parvexoptions::setErrorLogFile(const char* value) {
  return setStringKey(&pv_parvexoptions::errorLogFile_, "ErrorLogFile", value);
}
std::string pv_parvexoptions::getSearchLogFile() const { return searchLogFile_; }
bool pv_parvexoptions::setSearchLogFile(const char* value) {
  return setStringKey(&pv_parvexoptions::searchLogFile_, "SearchLogFile", value);
}
std::string pv_parvexoptions::getMonitorLogFile() const { return monitorLogFile_; }
bool pv_parvexoptions::setMonitorLogFile(const char* value) {
  return setStringKey(&pv_parvexoptions::monitorLogFile_, "MonitorLogFile", value);
}
std::string pv_parvexoptions::getInterFileBasePath() const { return interFileBasePath_; }
bool pv_parvexoptions::setInterFileBasePath(const char* value) {
  return setStringKey(&pv_parvexoptions::interFileBasePath_, "InterFileBasePath", value);
}
std::string pv_parvexoptions::getInterFileRelPath() const { return interFileRelPath_; }
bool pv_parvexoptions::setInterFileRelPath(const char* value) {
  return setStringKey(&pv_parvexoptions::interFileRelPath_, "InterFileRelPath", value);
}
std::string pv_parvexoptions::getParvexCmdLine() const { return parvexCmdLine_; }
bool pv_parvexoptions::setParvexCmdLine(const char* value) {
  return setStringKey(&pv_parvexoptions::parvexCmdLine_, "ParvexCmdLine", value);
}
std::string pv_parvexoptions::getTestDirectory() const { return testDirectory_; }
bool pv_parvexoptions::setTestDirectory(const char* value) {
  return setStringKey(&pv_parvexoptions::testDirectory_, "TestDirectory", value);
}
std::string pv_parvexoptions::getParvexControlFile() const { return parvexControlFile_; }
bool pv_parvexoptions::setParvexControlFile(const char* value) {
  return setStringKey(&pv_parvexoptions::parvexControlFile_, "ParvexControlFile", value);
}
std::string pv_parvexoptions::getParvexNodeCtrlFile() const { return parvexNodeControlFile_; }
// The method name shortens the key, which is ParvexNodeControlFile on the line.
bool pv_parvexoptions::setParvexNodeCtrlFile(const char* value) {
  return setStringKey(&pv_parvexoptions::parvexNodeControlFile_, "ParvexNodeControlFile", value);
}
std::string pv_parvexoptions::getParvexJobIdFile() const { return parvexJobIdFile_; }
bool pv_parvexoptions::setParvexJobIdFile(const char* value) {
  return setStringKey(&pv_parvexoptions::parvexJobIdFile_, "ParvexJobIdFile", value);
}
std::string pv_parvexoptions::getGetSeqJobIdFile() const { return getSeqJobIdFile_; }
bool pv_parvexoptions::setGetSeqJobIdFile(const char* value) {
  return setStringKey(&pv_parvexoptions::getSeqJobIdFile_, "GetSeqJobIdFile", value);
}
int32_t pv_parvexoptions::getUniqueJobStartNumber() const { return uniqueJobStartNumber_; }
bool pv_parvexoptions::setUniqueJobStartNumber(int32_t value) {
  return setIntKey(&pv_parvexoptions::uniqueJobStartNumber_, "UniqueJobStartNumber", value);
}
std::string pv_parvexoptions::getResultsPerlScript() const { return resultsPerlScript_; }
bool pv_parvexoptions::setResultsPerlScript(const char* value) {
  return setStringKey(&pv_parvexoptions::resultsPerlScript_, "ResultsPerlScript", value);
}
std::string pv_parvexoptions::getNoResultsScript() const { return noResultsScript_; }
bool pv_parvexoptions::setNoResultsScript(const char* value) {
  return setStringKey(&pv_parvexoptions::noResultsScript_, "NoResultsScript", value);
}
std::string pv_parvexoptions::getResultsFullURL() const { return resultsFullURL_; }
bool pv_parvexoptions::setResultsFullURL(const char* value) {
  return setStringKey(&pv_parvexoptions::resultsFullURL_, "ResultsFullURL", value);
}
std::string pv_parvexoptions::getLogoImageFile() const { return logoImageFile_; }
bool pv_parvexoptions::setLogoImageFile(const char* value) {
  return setStringKey(&pv_parvexoptions::logoImageFile_, "LogoImageFile", value);
}
int32_t pv_parvexoptions::getMassDecimalPlaces() const { return massDecimalPlaces_; }
// The key has no check, so setIntKey has nothing to refuse and its result is dropped. The same
// holds for the other integer setters that return nothing.
void pv_parvexoptions::setMassDecimalPlaces(int32_t value) {
  setIntKey(&pv_parvexoptions::massDecimalPlaces_, "MassDecimalPlaces", value);
}
int32_t pv_parvexoptions::getIonsDecimalPlaces() const { return ionsDecimalPlaces_; }
void pv_parvexoptions::setIonsDecimalPlaces(int32_t value) {
  setIntKey(&pv_parvexoptions::ionsDecimalPlaces_, "IonsDecimalPlaces", value);
}
int32_t pv_parvexoptions::getIntensitySigFigs() const { return intensitySigFigs_; }
void pv_parvexoptions::setIntensitySigFigs(int32_t value) {
  setIntKey(&pv_parvexoptions::intensitySigFigs_, "IntensitySigFigs", value);
}
bool pv_parvexoptions::isEmailUsersEnabled() const { return emailUsersEnabled_; }
void pv_parvexoptions::setEmailUsersEnabled(bool value) {
  setBoolKey(&pv_parvexoptions::emailUsersEnabled_, "EmailUsersEnabled", value);
}
bool pv_parvexoptions::isEmailErrorsEnabled() const { return emailErrorsEnabled_; }
void pv_parvexoptions::setEmailErrorsEnabled(bool value) {
  setBoolKey(&pv_parvexoptions::emailErrorsEnabled_, "EmailErrorsEnabled", value);
}
int32_t pv_parvexoptions::getMailTransport() const { return mailTransport_; }
bool pv_parvexoptions::setMailTransport(int32_t value) {
  return setIntKey(&pv_parvexoptions::mailTransport_, "MailTransport", value);
}
std::string pv_parvexoptions::getEmailService() const { return emailService_; }
// Read as a single word, so a text with a blank or tab in it is refused. An empty one is accepted
// and written as the key alone.
bool pv_parvexoptions::setEmailService(const char* value) {
  return setStringKey(&pv_parvexoptions::emailService_, "EmailService", value);
}
std::string pv_parvexoptions::getEmailPassword() const { return emailPassword_; }
bool pv_parvexoptions::setEmailPassword(const char* value) {
  return setStringKey(&pv_parvexoptions::emailPassword_, "EmailPassword", value);
}
std::string pv_parvexoptions::getEmailProfile() const { return emailProfile_; }
// The key takes the rest of its line, so blanks inside the text are kept. A blank at either end or
// a colon at the start would be lost in reading, and such a text is refused.
bool pv_parvexoptions::setEmailProfile(const char* value) {
  return setStringKey(&pv_parvexoptions::emailProfile_, "EmailProfile", value);
}
std::string pv_parvexoptions::getSendmailPath() const { return sendmailPath_; }
bool pv_parvexoptions::setSendmailPath(const char* value) {
  return setStringKey(&pv_parvexoptions::sendmailPath_, "sendmailPath", value);
}
std::string pv_parvexoptions::getEmailFromUser() const { return emailFromUser_; }
bool pv_parvexoptions::setEmailFromUser(const char* value) {
  return setStringKey(&pv_parvexoptions::emailFromUser_, "EmailFromUser", value);
}
std::string pv_parvexoptions::getEmailFromTextName() const { return emailFromTextName_; }
bool pv_parvexoptions::setEmailFromTextName(const char* value) {
  return setStringKey(&pv_parvexoptions::emailFromTextName_, "EmailFromTextName", value);
}
int32_t pv_parvexoptions::getEmailTimeOutPeriod() const { return emailTimeOutPeriod_; }
bool pv_parvexoptions::setEmailTimeOutPeriod(int32_t value) {
  return setIntKey(&pv_parvexoptions::emailTimeOutPeriod_, "EmailTimeOutPeriod", value);
}
int32_t pv_parvexoptions::getMonitorEmailCheckFreq() const { return monitorEmailCheckFreq_; }
bool pv_parvexoptions::setMonitorEmailCheckFreq(int32_t value) {
  return setIntKey(&pv_parvexoptions::monitorEmailCheckFreq_, "MonitorEmailCheckFreq", value);
}
std::string pv_parvexoptions::getMailTempFile() const { return mailTempFile_; }
bool pv_parvexoptions::setMailTempFile(const char* value) {
  return setStringKey(&pv_parvexoptions::mailTempFile_, "MailTempFile", value);
}
std::string pv_parvexoptions::getErrMessageEmailTo() const { return errMessageEmailTo_; }
bool pv_parvexoptions::setErrMessageEmailTo(const char* value) {
  return setStringKey(&pv_parvexoptions::errMessageEmailTo_, "ErrMessageEmailTo", value);
}
int32_t pv_parvexoptions::getMonitorTestTimeout() const { return monitorTestTimeout_; }
bool pv_parvexoptions::setMonitorTestTimeout(int32_t value) {
  return setIntKey(&pv_parvexoptions::monitorTestTimeout_, "MonitorTestTimeout", value);
}
std::string pv_parvexoptions::getNTMonitorGroup() const { return ntMonitorGroup_; }
bool pv_parvexoptions::setNTMonitorGroup(const char* value) {
  return setStringKey(&pv_parvexoptions::ntMonitorGroup_, "NTMonitorGroup", value);
}
std::string pv_parvexoptions::getNTIUserGroup() const { return ntIUserGroup_; }
bool pv_parvexoptions::setNTIUserGroup(const char* value) {
  return setStringKey(&pv_parvexoptions::ntIUserGroup_, "NTIUserGroup", value);
}
int32_t pv_parvexoptions::getUnixWebUserGroup() const { return unixWebUserGroup_; }
void pv_parvexoptions::setUnixWebUserGroup(int32_t value) {
  setIntKey(&pv_parvexoptions::unixWebUserGroup_, "UnixWebUserGroup", value);
}
bool pv_parvexoptions::isForkForUnixApache() const { return forkForUnixApache_; }
void pv_parvexoptions::setForkForUnixApache(bool value) {
  setBoolKey(&pv_parvexoptions::forkForUnixApache_, "ForkForUnixApache", value);
}
int32_t pv_parvexoptions::getSeparateLockMem() const { return separateLockMem_; }
bool pv_parvexoptions::setSeparateLockMem(int32_t value) {
  return setIntKey(&pv_parvexoptions::separateLockMem_, "SeparateLockMem", value);
}
std::string pv_parvexoptions::getFormVersion() const { return formVersion_; }
bool pv_parvexoptions::setFormVersion(const char* value) {
  return setStringKey(&pv_parvexoptions::formVersion_, "FormVersion", value);
}
int32_t pv_parvexoptions::getMaxSequenceLen() const { return maxSequenceLen_; }
bool pv_parvexoptions::setMaxSequenceLen(int32_t value) {
  return setIntKey(&pv_parvexoptions::maxSequenceLen_, "MaxSequenceLen", value);
}
int32_t pv_parvexoptions::getMaxConcurrentSearches() const { return maxConcurrentSearches_; }
bool pv_parvexoptions::setMaxConcurrentSearches(int32_t value) {
  return setIntKey(&pv_parvexoptions::maxConcurrentSearches_, "MaxConcurrentSearches", value);
}
int32_t pv_parvexoptions::getMaxSearchesPerUser() const { return maxSearchesPerUser_; }
bool pv_parvexoptions::setMaxSearchesPerUser(int32_t value) {
  return setIntKey(&pv_parvexoptions::maxSearchesPerUser_, "MaxSearchesPerUser", value);
}
double pv_parvexoptions::getCentroidWidth() const { return centroidWidth_; }
// Takes values between 0 and 10, both excluded, and holds them as the nearest float: 0.1 comes
// back as about 0.1000000015.
bool pv_parvexoptions::setCentroidWidth(double value) {
  return setDoubleKey(&pv_parvexoptions::centroidWidth_, "CentroidWidth", value);
}
int32_t pv_parvexoptions::getMaxDescriptionLen() const { return maxDescriptionLen_; }
bool pv_parvexoptions::setMaxDescriptionLen(int32_t value) {
  return setIntKey(&pv_parvexoptions::maxDescriptionLen_, "MaxDescriptionLen", value);
}
int32_t pv_parvexoptions::getMaxNumPeptides() const { return maxNumPeptides_; }
// A value below 1 is refused here, whereas the reader replaces it by a quarter of the sequence
// length.
bool pv_parvexoptions::setMaxNumPeptides(int32_t value) {
  return setIntKey(&pv_parvexoptions::maxNumPeptides_, "MaxNumPeptides", value);
}
int64_t pv_parvexoptions::getVmemory() const { return vmemory_; }
// Takes -1 and above; large numbers come back rounded to single precision.
bool pv_parvexoptions::setVmemory(int64_t value) { return setInt64Key(&pv_parvexoptions::vmemory_, "Vmemory", value); }
std::string pv_parvexoptions::getProxyServer() const { return proxyServer_; }
// The three proxy keys allow 999 characters, where most text keys stop at 255.
bool pv_parvexoptions::setProxyServer(const char* value) {
  return setStringKey(&pv_parvexoptions::proxyServer_, "proxy_server", value);
}
std::string pv_parvexoptions::getProxyUsername() const { return proxyUsername_; }
bool pv_parvexoptions::setProxyUsername(const char* value) {
  return setStringKey(&pv_parvexoptions::proxyUsername_, "proxy_username", value);
}
std::string pv_parvexoptions::getProxyPassword() const { return proxyPassword_; }
bool pv_parvexoptions::setProxyPassword(const char* value) {
  return setStringKey(&pv_parvexoptions::proxyPassword_, "proxy_password", value);
}
int32_t pv_parvexoptions::getMinPepLenInPepSummary() const { return minPepLenInPepSummary_; }
bool pv_parvexoptions::setMinPepLenInPepSummary(int32_t value) {
  return setIntKey(&pv_parvexoptions::minPepLenInPepSummary_, "MinPepLenInPepSummary", value);
}
int32_t pv_parvexoptions::getMaxQueries() const { return maxQueries_; }
// A value below 10 is refused here, whereas a line with such a number is raised to 10 without a
// report.
bool pv_parvexoptions::setMaxQueries(int32_t value) { return setIntKey(&pv_parvexoptions::maxQueries_, "MaxQueries", value); }
bool pv_parvexoptions::isRequireBoldRed() const { return requireBoldRed_; }
void pv_parvexoptions::setRequireBoldRed(bool value) {
  setBoolKey(&pv_parvexoptions::requireBoldRed_, "RequireBoldRed", value);
}
double pv_parvexoptions::getSigThreshold() const { return sigThreshold_; }
bool pv_parvexoptions::setSigThreshold(double value) {
  return setDoubleKey(&pv_parvexoptions::sigThreshold_, "SigThreshold", value);
}
int32_t pv_parvexoptions::getMaxVarMods() const { return maxVarMods_; }
bool pv_parvexoptions::setMaxVarMods(int32_t value) { return setIntKey(&pv_parvexoptions::maxVarMods_, "MaxVarMods", value); }
int32_t pv_parvexoptions::getMaxEtVarMods() const { return maxEtVarMods_; }
bool pv_parvexoptions::setMaxEtVarMods(int32_t value) {
  return setIntKey(&pv_parvexoptions::maxEtVarMods_, "MaxEtVarMods", value);
}
int32_t pv_parvexoptions::getErrTolMaxAccessions() const { return errTolMaxAccessions_; }
bool pv_parvexoptions::setErrTolMaxAccessions(int32_t value) {
  return setIntKey(&pv_parvexoptions::errTolMaxAccessions_, "ErrTolMaxAccessions", value);
}
double pv_parvexoptions::getIgnoreIonsScoreBelow() const { return ignoreIonsScoreBelow_; }
bool pv_parvexoptions::setIgnoreIonsScoreBelow(double value) {
  return setDoubleKey(&pv_parvexoptions::ignoreIonsScoreBelow_, "IgnoreIonsScoreBelow", value);
}
std::string pv_parvexoptions::getMonitorPidFile() const { return monitorPidFile_; }
bool pv_parvexoptions::setMonitorPidFile(const char* value) {
  return setStringKey(&pv_parvexoptions::monitorPidFile_, "MonitorPidFile", value);
}
bool pv_parvexoptions::isStoreModPermutations() const { return storeModPermutations_; }
void pv_parvexoptions::setStoreModPermutations(bool value) {
  setBoolKey(&pv_parvexoptions::storeModPermutations_, "StoreModPermutations", value);
}
int32_t pv_parvexoptions::getProteinsInResultsFile() const { return proteinsInResultsFile_; }
bool pv_parvexoptions::setProteinsInResultsFile(int32_t value) {
  return setIntKey(&pv_parvexoptions::proteinsInResultsFile_, "ProteinsInResultsFile", value);
}
std::string pv_parvexoptions::getParvexMessage() const { return parvexMessage_; }
bool pv_parvexoptions::setParvexMessage(const char* value) {
  return setStringKey(&pv_parvexoptions::parvexMessage_, "ParvexMessage", value);
}
int32_t pv_parvexoptions::getSplitNumberOfQueries() const { return splitNumberOfQueries_; }
bool pv_parvexoptions::setSplitNumberOfQueries(int32_t value) {
  return setIntKey(&pv_parvexoptions::splitNumberOfQueries_, "SplitNumberOfQueries", value);
}
int32_t pv_parvexoptions::getSplitDataFileSize() const { return splitDataFileSize_; }
bool pv_parvexoptions::setSplitDataFileSize(int32_t value) {
  return setIntKey(&pv_parvexoptions::splitDataFileSize_, "SplitDataFileSize", value);
}
bool pv_parvexoptions::isMoveOldDbToOldDir() const { return moveOldDbToOldDir_; }
void pv_parvexoptions::setMoveOldDbToOldDir(bool value) {
  setBoolKey(&pv_parvexoptions::moveOldDbToOldDir_, "MoveOldDbToOldDir", value);
}
bool pv_parvexoptions::isRemoveOldIndexFiles() const { return removeOldIndexFiles_; }
void pv_parvexoptions::setRemoveOldIndexFiles(bool value) {
  setBoolKey(&pv_parvexoptions::removeOldIndexFiles_, "RemoveOldIndexFiles", value);
}
int32_t pv_parvexoptions::getFeatureTableLength() const { return featureTableLength_; }
bool pv_parvexoptions::setFeatureTableLength(int32_t value) {
  return setIntKey(&pv_parvexoptions::featureTableLength_, "FeatureTableLength", value);
}
double pv_parvexoptions::getFeatureTableMinScore() const { return featureTableMinScore_; }
bool pv_parvexoptions::setFeatureTableMinScore(double value) {
  return setDoubleKey(&pv_parvexoptions::featureTableMinScore_, "FeatureTableMinScore", value);
}
std::string pv_parvexoptions::getICATLight() const { return icatLight_; }
bool pv_parvexoptions::setICATLight(const char* value) {
  return setStringKey(&pv_parvexoptions::icatLight_, "ICATLight", value);
}
std::string pv_parvexoptions::getICATHeavy() const { return icatHeavy_; }
bool pv_parvexoptions::setICATHeavy(const char* value) {
  return setStringKey(&pv_parvexoptions::icatHeavy_, "ICATHeavy", value);
}
std::string pv_parvexoptions::getICATFilter() const { return icatFilter_; }
// An empty filter is refused, because the reader would report it and use "C" instead; so is a text
// with a blank, tab or colon in it.
bool pv_parvexoptions::setICATFilter(const char* value) {
  return setStringKey(&pv_parvexoptions::icatFilter_, "ICATFilter", value);
}
std::string pv_parvexoptions::getICATQuantitationMethod() const { return icatQuantitationMethod_; }
bool pv_parvexoptions::setICATQuantitationMethod(const char* value) {
  return setStringKey(&pv_parvexoptions::icatQuantitationMethod_, "ICATQuantitationMethod", value);
}
int32_t pv_parvexoptions::getMinPeakIteration() const { return minPeakIteration_; }
bool pv_parvexoptions::setMinPeakIteration(int32_t value) {
  return setIntKey(&pv_parvexoptions::minPeakIteration_, "MinPeakIteration", value);
}
bool pv_parvexoptions::isEncryptURL() const { return encryptURL_; }
void pv_parvexoptions::setEncryptURL(bool value) { setBoolKey(&pv_parvexoptions::encryptURL_, "EncryptURL", value); }
int32_t pv_parvexoptions::getMudpit() const { return mudpit_; }
void pv_parvexoptions::setMudpit(int32_t value) { setIntKey(&pv_parvexoptions::mudpit_, "Mudpit", value); }
bool pv_parvexoptions::getAutoSelectCharge() const { return autoSelectCharge_; }
void pv_parvexoptions::setAutoSelectCharge(bool value) {
  setBoolKey(&pv_parvexoptions::autoSelectCharge_, "AutoSelectCharge", value);
}
std::string pv_parvexoptions::getTaxBrowserUrl() const { return taxBrowserURL_; }
// Colons may stand inside the address but not at its start, where the reader skips them. Blanks
// and tabs are refused, and the limit is 499 characters.
bool pv_parvexoptions::setTaxBrowserUrl(const std::string& value) {
  return setStringKey(&pv_parvexoptions::taxBrowserURL_, "TaxBrowserURL", value.c_str());
}
int32_t pv_parvexoptions::getMinPepLenInSearch() const { return minPepLenInSearch_; }
void pv_parvexoptions::setMinPepLenInSearch(int32_t value) {
  setIntKey(&pv_parvexoptions::minPepLenInSearch_, "MinPepLenInSearch", value);
}
int32_t pv_parvexoptions::getMaxPepNumVarMods() const { return maxPepNumVarMods_; }
void pv_parvexoptions::setMaxPepNumVarMods(int32_t value) {
  setIntKey(&pv_parvexoptions::maxPepNumVarMods_, "MaxPepNumVarMods", value);
}
bool pv_parvexoptions::getIteratePMFIntensities() const { return iteratePMFIntensities_; }
void pv_parvexoptions::setIteratePMFIntensities(bool value) {
  setBoolKey(&pv_parvexoptions::iteratePMFIntensities_, "IteratePMFIntensities", value);
}
std::string pv_parvexoptions::getResultsFileFormatVersion() const { return resultsFileFormatVersion_; }
bool pv_parvexoptions::setResultsFileFormatVersion(const char* value) {
  return setStringKey(&pv_parvexoptions::resultsFileFormatVersion_, "ResultsFileFormatVersion", value);
}
std::string pv_parvexoptions::getSortUnassigned() const { return sortUnassigned_; }
// Accepts "scoredown", "queryup" and "intdown" only. An empty text is refused as well, because it
// would read back as "scoredown".
bool pv_parvexoptions::setSortUnassigned(const std::string& value) {
  return setStringKey(&pv_parvexoptions::sortUnassigned_, "SortUnassigned", value.c_str());
}
int32_t pv_parvexoptions::getSelectSwitch() const { return selectSwitch_; }
void pv_parvexoptions::setSelectSwitch(int32_t value) {
  setIntKey(&pv_parvexoptions::selectSwitch_, "SelectSwitch", value);
}
double pv_parvexoptions::getMudpitSwitch() const { return mudpitSwitch_; }
// Infinity and NaN are refused by setDoubleKey; as the result is dropped here, the old value
// simply stays.
void pv_parvexoptions::setMudpitSwitch(double value) {
  setDoubleKey(&pv_parvexoptions::mudpitSwitch_, "MudpitSwitch", value);
}

int pv_parvexoptions::getNumberOfReportNumberChoices() const { return static_cast<int>(reportNumberChoices_.size()); }

int pv_parvexoptions::getReportNumberChoice(int index) const {
  // The index has to lie from 0 to one less than getNumberOfReportNumberChoices, as it is used
  // without a test. A result of -1 stands for "Auto".
  return reportNumberChoices_[static_cast<std::size_t>(index)];
}

void pv_parvexoptions::clearReportNumberChoices() {
  reportNumberChoices_.clear();
  // The count refers to the list just emptied, so it has to start again with it.
  reportNumberChoicesChecked_ = 0;
  delProp("ReportNumberChoices");
}

// The reader replaces a choice below 1 other than -1 ("Auto") by 10: such a choice is refused.
bool pv_parvexoptions::appendReportNumberChoice(int choice) {
  if (choice < 1 && choice != -1) return false;
  // Added on trial, because the length test needs the text of the whole list. If the line would be
  // too long for the reader, the choice is taken off again and the list is as before.
  reportNumberChoices_.push_back(choice);
  if (textReadsBack("ReportNumberChoices", reportNumberChoicesText())) {
    writeReportNumberChoices();
    return true;
  }
  reportNumberChoices_.pop_back();
  return false;
}

std::string pv_parvexoptions::reportNumberChoicesText() const {
  std::string value;
  // The choices 5, -1 and 20 give "5,Auto,20", which readReportNumberChoices turns back into the
  // same three.
  for (std::size_t i = 0; i < reportNumberChoices_.size(); ++i) {
    if (i > 0) value += ',';
    value += reportNumberChoices_[i] == -1 ? std::string("Auto") : std::to_string(reportNumberChoices_[i]);
  }
  return value;
}

// The reader adds up the choices of every line of the key: the whole list goes into the last
// line, and the others are removed.
void pv_parvexoptions::writeReportNumberChoices() {
  bool last = true;
  // Going from the end, the first line met is the last of its name and is kept. Removing a line
  // then shifts only lines already visited, so the index stays valid.
  for (int i = getNumberOfProperties() - 1; i >= 0; --i) {
    if (getPropertyName(i) != "ReportNumberChoices") continue;
    if (!last) delPropByNumber(i);
    last = false;
  }
  // Comes after the removal, so that the key is left with this one line and no choice is read
  // twice.
  setPropValStringByName("ReportNumberChoices", reportNumberChoicesText().c_str(), false);
}

unsigned int pv_parvexoptions::getNumberOfIgnoreDupeAccessions() const {
  return static_cast<unsigned int>(ignoreDupeAccessions_.size());
}

std::string pv_parvexoptions::getIgnoreDupeAccession(unsigned int index) const {
  // An index past the end gives an empty string. It cannot be mistaken for an entry, since neither
  // the reader nor appendIgnoreDupeAccession adds an empty one.
  return index < ignoreDupeAccessions_.size() ? ignoreDupeAccessions_[index] : std::string();
}

bool pv_parvexoptions::isInIgnoreDupeAccessionList(const std::string& accession) const {
  // Whole entries are compared, letter case included; a part of an entry does not match.
  return std::find(ignoreDupeAccessions_.begin(), ignoreDupeAccessions_.end(), accession) !=
         ignoreDupeAccessions_.end();
}

void pv_parvexoptions::clearIgnoreDupeAccessions() {
  ignoreDupeAccessions_.clear();
  // The property has to go with the list, or the line would still name the entries just removed.
  delProp("IgnoreDupeAccessions");
}

// The reader cuts the line at blanks, commas and tabs and passes over colons before the first
// entry: an accession that holds one of these, begins with a colon or is empty is refused, as
// is one that would make the line longer than the reader takes.
bool pv_parvexoptions::appendIgnoreDupeAccession(const std::string& accession) {
  if (accession.empty() || accession[0] == ':' || accession.find_first_of(" ,\t\r\n") != std::string::npos)
    return false;
  // Added on trial and taken off again when the joined list would not fit into one line. A
  // repeated accession is not looked for and is stored twice.
  ignoreDupeAccessions_.push_back(accession);
  if (textReadsBack("IgnoreDupeAccessions", ignoreDupeAccessionsText())) {
    writeIgnoreDupeAccessions();
    return true;
  }
  ignoreDupeAccessions_.pop_back();
  return false;
}

std::string pv_parvexoptions::ignoreDupeAccessionsText() const {
  std::string value;
  for (std::size_t i = 0; i < ignoreDupeAccessions_.size(); ++i) {
    if (i > 0) value += ',';
    value += ignoreDupeAccessions_[i];
  }
  return value;
}

void pv_parvexoptions::writeIgnoreDupeAccessions() {
  // Earlier lines of the key may stay, unlike in writeReportNumberChoices: the reader clears the
  // list at each line, so the last one decides.
  setPropValStringByName("IgnoreDupeAccessions", ignoreDupeAccessionsText().c_str(), false);
}

int pv_parvexoptions::getReviewColWidth(PV_REVIEW_COL column) const {
  // The smallest width that can be held is 2, so a caller can tell this 0 from a real width.
  if (column < PV_REVIEW_COL_FIRST || column > PV_REVIEW_COL_LAST) return 0;
  return reviewColWidths_[static_cast<std::size_t>(column)];
}

// The reader keeps a width from 2 to 300 and gives the column its default otherwise: a width
// outside that range is refused.
bool pv_parvexoptions::setReviewColWidth(PV_REVIEW_COL column, int width) {
  if (column < PV_REVIEW_COL_FIRST || column > PV_REVIEW_COL_LAST || width < 2 || width > 300) return false;
  reviewColWidths_[static_cast<std::size_t>(column)] = width;
  writeReviewColWidths();
  return true;
}

void pv_parvexoptions::writeReviewColWidths() {
  std::string value;
  // All widths are written even when one has changed, because the reader gives a column missing
  // from the line its default.
  for (std::size_t i = 0; i < reviewColWidths_.size(); ++i) {
    if (i > 0) value += ',';
    value += std::to_string(reviewColWidths_[i]);
  }
  setPropValStringByName("ReviewColWidths", value.c_str(), false);
}

// The pointer leads into this object: it is not null, must not be freed and is valid only as long
// as the object lives.
const pv_blastaccession* pv_parvexoptions::getGetSeqBlastAccession() const { return &getSeqBlastAccession_; }

void pv_parvexoptions::setGetSeqBlastAccession(const pv_blastaccession* accession) {
  // A null pointer leaves the present delimiters in place.
  if (accession != nullptr) getSeqBlastAccession_.copyFrom(accession);
}

double pv_parvexoptions::getShowSubsets() const { return showSubsets_; }

// The reader and the setters store 0.0 or 1.0 only, so this is true for 1.0.
bool pv_parvexoptions::isShowSubsets() const { return showSubsets_ > 0; }

// The reader takes the whole number before the decimal point, and only 1 switches the subsets
// on: so 0 and 1 are the values that read back.
bool pv_parvexoptions::setShowSubsets(double value) {
  if (value != 0.0 && value != 1.0) return false;
  showSubsets_ = value;
  setPropValFloatByName("ShowSubsets", value, false);
  keepValueReadable("ShowSubsets");
  return true;
}

// The double values select the other overload; passing the bool itself would call this function
// again without end. Both values are accepted there, so the result is dropped.
void pv_parvexoptions::setShowSubsets(bool value) { setShowSubsets(value ? 1.0 : 0.0); }

int pv_parvexoptions::getUnixDirPerm() const { return unixDirPerm_; }

bool pv_parvexoptions::isUnixDirPermDefined() const { return unixDirPermDefined_; }

// The reader takes the octal digits as a number that is not negative: a negative permission
// is refused.
bool pv_parvexoptions::setUnixDirPerm(int permission) {
  if (permission < 0) return false;
  unixDirPerm_ = permission;
  // 493 is written as " 755", in octal digits without a leading 0, which is the form that
  // readSpecialKey turns back into 493.
  setPropValStringByName("UnixDirPerm", formatOctal(permission).c_str(), false);
  return true;
}

double pv_parvexoptions::getPrecursorCutOutLowerLimit() const { return precursorCutOutLower_; }

double pv_parvexoptions::getPrecursorCutOutUpperLimit() const { return precursorCutOutUpper_; }

// The line holds both limits with two decimals; the reader keeps them only when the upper is
// not below the lower one, so a pair it would reset to -1 and -1 is refused. The limits held
// are the ones the reader takes from the line.
bool pv_parvexoptions::setPrecursorCutOut(double lower, double upper) {
  if (!std::isfinite(lower) || !std::isfinite(upper)) return false;
  // From here on the two decimals decide: a lower limit of 2.004 and an upper one of 2.001 both
  // become "2.00" and are accepted as equal.
  const std::string lowerText = formatFixed(lower, 2);
  const std::string upperText = formatFixed(upper, 2);
  double lowerRead = 0;
  double upperRead = 0;
  if (!readNumber(lowerText.c_str(), true, lowerRead) || !readNumber(upperText.c_str(), true, upperRead) ||
      upperRead < lowerRead) {
    return false;
  }
  // The members change only after both texts have passed. A limit of 2.346 is held as the float
  // nearest to 2.35, not as it was given.
  precursorCutOutLower_ = lowerRead;
  precursorCutOutUpper_ = upperRead;
  setPropValStringByName("PrecursorCutOut", (lowerText + "," + upperText).c_str(), false);
  keepValueReadable("PrecursorCutOut");
  return true;
}

bool pv_parvexoptions::setPrecursorCutOutLowerLimit(double limit) {
  // Checked against the upper limit held at present. From the defaults of -1 and -1 a lower limit
  // of 2 is refused: the upper limit has to be raised first, or both set in one call.
  return setPrecursorCutOut(limit, precursorCutOutUpper_);
}

bool pv_parvexoptions::setPrecursorCutOutUpperLimit(double limit) {
  // Refused when it lies below the lower limit held. From the defaults, an upper limit of 17 gives
  // the pair -1 and 17, after which a lower limit of 2 is accepted.
  return setPrecursorCutOut(precursorCutOutLower_, limit);
}

}  // namespace halvorn
