/*
 * Holds one set of fragmentation rules twice over: as flags, title and mass limits that the checks
 * use, and as property lines kept in the base class for writing out. The setters change both sides
 * together, so a saved text reads back as the values held. Two paths touch the values alone:
 * masses taken as read, and the mass repairs in verifyRule. isValid gives a silent verdict, while
 * verifyRule reports findings and can repair some of them through the same setters.
 */
#include "chemistry/pv_fragmentationrules.h"

#include "core/pv_line_scanner.h"

#include <cmath>

#include "core/pv_number_text.h"

namespace halvorn {
namespace {

// Numbers 1 to 3 are charge rules, so the "any series" checks and clearSeries start at 4.
constexpr int kFirstSeries = 4;
constexpr int kLastSeries = 25;
constexpr double kDefaultMinInternalMass = 0.0;
constexpr double kDefaultMaxInternalMass = 700.0;

struct series_text {
  const char* name;
  const char* description;
};

// Row order is the numbering: series n stands at kSeries[n - 1], so 8 gives "b" and 25 gives
// "z+2". Inserting a row in the middle would renumber those after it, and with them the meaning of
// stored lines and of the numbers written out in isValid and verifyRule.
const series_text kSeries[] = {
    {"1+", "singly charged fragments"},
    {"2+ if precursor at least 2+",
     "doubly charged fragments if precursor doubly charged or higher (not internal or immonium)"},
    {"2+ if precursor at least 3+",
     "doubly charged fragments if precursor triply charged or higher (not internal or immonium)"},
    {"immonium", "immonium"},
    {"a", "a series"},
    {"a*", "a - NH3 if a significant and fragment includes RKNQ"},
    {"a0", "a - H2O if a significant and fragment includes STED"},
    {"b", "b series"},
    {"b*", "b - NH3 if b significant and fragment includes RKNQ"},
    {"b0", "b - H2O if b significant and fragment includes STED"},
    {"c", "c series"},
    {"x", "x series"},
    {"y", "y series"},
    {"y*", "y - NH3 if y significant and fragment includes RKNQ"},
    {"y0", "y - H2O if y significant and fragment includes STED"},
    {"z", "z series"},
    {"yb", "internal yb < 700 Da"},
    {"ya", "internal ya < 700 Da"},
    {"y must be significant", "y or y++ must be significant"},
    {"y must be highest score", "y or y++ must be highest scoring series"},
    {"z+1", "z+1 series"},
    {"d", "d and d' series"},
    {"v", "v series"},
    {"w", "w and w' series"},
    {"z+2", "z+2 series"},
};

bool isSeriesNumber(int n) { return n >= 1 && n <= kLastSeries; }

}  // namespace

// An internal mass given twice: the reader takes the last line, so the setters change that one.
pv_fragmentationrules::pv_fragmentationrules() : pv_customproperty(LAST_OF_NAME) { defaultValues(); }

pv_fragmentationrules::pv_fragmentationrules(const pv_fragmentationrules& src) : pv_customproperty(LAST_OF_NAME) {
  copyFrom(&src);
}

pv_fragmentationrules& pv_fragmentationrules::operator=(const pv_fragmentationrules& src) {
  copyFrom(&src);
  return *this;
}

pv_fragmentationrules::~pv_fragmentationrules() = default;

// The base copy brings the lines and the rest brings the values read from them; both are needed to
// keep the two in step. A null source leaves this object as it was.
void pv_fragmentationrules::copyFrom(const pv_fragmentationrules* src) {
  if (src == nullptr || src == this) return;
  pv_customproperty::copyFrom(src);
  title_ = src->title_;
  series_ = src->series_;
  minInternalMass_ = src->minInternalMass_;
  maxInternalMass_ = src->maxInternalMass_;
}

// title_ must be empty before setTitleLine runs, since that writes the title held. The default
// masses get no line of their own.
void pv_fragmentationrules::defaultValues() {
  pv_customproperty::defaultValues();
  series_.fill(false);
  title_.clear();
  setTitleLine();
  minInternalMass_ = kDefaultMinInternalMass;
  maxInternalMass_ = kDefaultMaxInternalMass;
}

// The title line is written with ":" and the other lines with a blank. The blank must be put back
// at the end, because setSeriesUsed appends with whatever the default delimiter then is.
void pv_fragmentationrules::setTitleLine() {
  setDefaultDelimiter(":");
  setPropValStringByName("title", title_.c_str(), false);
  setDefaultDelimiter(" ");
}

std::string pv_fragmentationrules::getTitle() const { return title_; }

void pv_fragmentationrules::setTitle(const char* title) {
  title_ = title == nullptr ? std::string() : std::string(title);
  setTitleLine();
}

// The range test comes first, so a number outside 1 to 25 gives false and never indexes the array.
bool pv_fragmentationrules::isSeriesUsed(int n) const { return isSeriesNumber(n) && series_[n]; }

// Keeps the title line as it was spelled: the line is split in a scratch property set, and its
// name, delimiter and value are carried over to the title property held here. If there is no such
// property, or the line does not split into exactly one, only title_ changes.
void pv_fragmentationrules::takeTitleLine(const char* line, const std::string& title) {
  title_ = title;
  pv_customproperty split;
  split.appendText(line, false);
  const int at = findProperty("title", 0);
  if (at < 0 || split.getNumberOfProperties() != 1) return;
  setPropertyName(at, split.getPropertyName(0).c_str());
  setDelimiterByNumber(at, split.getDelimiterByNumber(0).c_str());
  // A line whose value a line cannot hold as it stood (carriage returns inside it, after which
  // the reader cut the title) keeps the title the reader took, so that a save writes a title
  // line that reads back as this title, never an empty one.
  if (!setPropValStringByNumber(at, split.getPropValStringByNumber(0).c_str())) setPropValStringByNumber(at, title.c_str());
}

// Gives 0, which is no series number, for a name that does not begin with a digit, such as "title"
// or "minInternalMass".
int pv_fragmentationrules::seriesOfLine(const std::string& name) {
  if (name.empty() || name[0] < '0' || name[0] > '9') return 0;
  return pv_line_scanner::atoi(name.c_str());
}

// Switching off deletes every line of the series, duplicates included. Switching on keeps the
// lines already there and appends one only if none exists: for 8, the name "8" with the value "# b
// series". Numbers out of range are ignored.
void pv_fragmentationrules::setSeriesUsed(int n, bool used) {
  if (!isSeriesNumber(n)) return;
  series_[n] = used;
  int line = -1;
  // Runs from the end so that a deletion does not shift the lines still to be visited.
  for (int i = getNumberOfProperties() - 1; i >= 0; --i) {
    if (seriesOfLine(getPropertyName(i)) != n) continue;
    if (!used) {
      delPropByNumber(i);
    } else {
      line = i;
    }
  }
  if (used && line < 0) {
    appendProperty(std::to_string(n).c_str(), ("# " + getSeriesDescription(n)).c_str(), getDefaultDelimiter().c_str(),
                   false);
  }
}

bool pv_fragmentationrules::isSinglyCharged() const { return isSeriesUsed(1); }
void pv_fragmentationrules::setSinglyCharged(bool used) { setSeriesUsed(1, used); }
bool pv_fragmentationrules::isCharged2Plus() const { return isSeriesUsed(2); }
void pv_fragmentationrules::setCharged2Plus(bool used) { setSeriesUsed(2, used); }
bool pv_fragmentationrules::isCharged3Plus() const { return isSeriesUsed(3); }
void pv_fragmentationrules::setCharged3Plus(bool used) { setSeriesUsed(3, used); }

// The charge rules, title and mass limits survive. Their lines are written again after
// delNonEmpty, masses only where they differ from the defaults of 0 and 700.
void pv_fragmentationrules::clearSeries() {
  for (int n = kFirstSeries; n <= kLastSeries; ++n) series_[n] = false;
  delNonEmpty();
  setTitleLine();
  // The values that stay keep their lines, so that a save writes what the object holds.
  for (int n = 1; n < kFirstSeries; ++n) {
    if (series_[n]) setSeriesUsed(n, true);
  }
  if (minInternalMass_ != kDefaultMinInternalMass) setMassLine("minInternalMass", minInternalMass_);
  if (maxInternalMass_ != kDefaultMaxInternalMass) setMassLine("maxInternalMass", maxInternalMass_);
}

double pv_fragmentationrules::getMinInternalMass() const { return minInternalMass_; }

// No range check is made here: a minimum of 800 is held beside a maximum of 700, and isValid is
// false until the maximum is raised. The two limits can therefore be set in either order.
void pv_fragmentationrules::setMinInternalMass(double mass) { minInternalMass_ = setMassLine("minInternalMass", mass); }

double pv_fragmentationrules::getMaxInternalMass() const { return maxInternalMass_; }

void pv_fragmentationrules::setMaxInternalMass(double mass) { maxInternalMass_ = setMassLine("maxInternalMass", mass); }

// Sets the value without touching the lines or rounding to one decimal, unlike the setters.
void pv_fragmentationrules::takeInternalMassAsRead(bool minimum, double mass) {
  (minimum ? minInternalMass_ : maxInternalMass_) = mass;
}

// The line holds the mass with one decimal, and that is what a read of the line gives: the
// mass held is the one of the line. A mass that is no finite number is held as given (the
// checks refuse it).
double pv_fragmentationrules::setMassLine(const char* name, double mass) {
  // For example, 120.26 becomes the text "120.3", and 120.3 is returned for the caller to hold.
  const std::string text = fixedText(mass, 1);
  setPropValStringByName(name, text.c_str(), false);
  double read = 0.0;
  return std::isfinite(mass) && !text.empty() && leadingFiniteDouble(text.c_str(), read) ? read : mass;
}

bool pv_fragmentationrules::isValid() const {
  const auto used = [this](int n) { return series_[n]; };
  // A derived series needs its parent: 6 and 7 need a (5), 9 and 10 need b (8), 14 and 15 need y
  // (13).
  if ((used(6) || used(7)) && !used(5)) return false;
  if ((used(9) || used(10)) && !used(8)) return false;
  if ((used(14) || used(15)) && !used(13)) return false;
  if (used(2) && used(3)) return false;
  bool anySeries = false;
  for (int n = kFirstSeries; n <= kLastSeries; ++n) anySeries = anySeries || used(n);
  if (!anySeries) return false;
  // Immonium, internal, d, v and w series, or the "y must be" conditions, do not suffice alone:
  // with just 1 and 4 set, the previous check passes and this one fails.
  if (!(used(5) || used(8) || used(11) || used(12) || used(13) || used(16) || used(21) || used(25))) return false;
  if (title_.empty()) return false;
  return minInternalMass_ >= 0.0 && maxInternalMass_ >= minInternalMass_;
}

// Returns whether the rules pass, after repairs when `fix` is set. Findings are recorded even for
// what gets repaired; a null `errs` drops them without changing the result.
bool pv_fragmentationrules::verifyRule(pv_errs* errs, bool fix) {
  bool result = true;
  const auto finding = [errs](const char* text) {
    if (errs != nullptr) errs->setError(512, text);
  };
  // A derived series without its parent: the parent is set, or the rules fail.
  const auto needs = [&](int derived, int parent, const char* text) {
    if (!series_[derived] || series_[parent]) return;
    finding(text);
    if (fix) {
      setSeriesUsed(parent, true);
    } else {
      result = false;
    }
  };
  // These run before the main series check, so an added parent counts there. With only 6 set and
  // `fix` on, 5 is switched on and the later check passes.
  needs(6, 5, "a - NH3 series being used without specifying a series.");
  needs(7, 5, "a - H2O series being used without specifying a series.");
  needs(9, 8, "b - NH3 series being used without specifying b series.");
  needs(10, 8, "b - H2O series being used without specifying b series.");
  needs(14, 13, "y - NH3 series being used without specifying y series.");
  needs(15, 13, "y - H2O series being used without specifying y series.");
  if (series_[2] && series_[3]) {
    finding("cannot specify that double charged should be with precursor 2+ AND 3+ or higher");
    if (fix) {
      // Rule 2 is kept because it is the wider one: a precursor of at least 2+ includes those of
      // at least 3+.
      setSeriesUsed(3, false);
    } else {
      result = false;
    }
  }
  bool anySeries = false;
  for (int n = kFirstSeries; n <= kLastSeries; ++n) anySeries = anySeries || series_[n];
  if (!anySeries) {
    finding("no ion series is specified for the instrument");
    if (!fix) result = false;
  }
  const int mainSeries[] = {5, 8, 11, 12, 13, 16, 21, 25};
  bool anyMain = false;
  for (int n : mainSeries) anyMain = anyMain || series_[n];
  // Fails even with `fix`, as nothing here tells which series to choose. A set with no series at
  // all gets this finding as well as the one before.
  if (!anyMain) {
    finding("At least one of the following series must be present: a, b, c, x, y, z, (z+1), (z+2)");
    result = false;
  }
  if (title_.empty()) {
    finding("no title is specified for the instrument");
    if (!fix) result = false;
  }
  // The mass repairs change the values only; the lines keep what was read.
  // A mass that is no number (NaN) fails the checks as a negative one does.
  if (!(minInternalMass_ >= 0.0)) {
    finding("minInternalMass less than zero");
    if (fix) {
      minInternalMass_ = kDefaultMinInternalMass;
    } else {
      result = false;
    }
  }
  // Compares with the minimum as already repaired: with `fix`, limits of -10 and -5 first become 0
  // and -5, then fail here and end as 0 and 700.
  if (!(maxInternalMass_ >= minInternalMass_)) {
    finding("maxInternalMass less than minInternalMass - using defaults");
    if (fix) {
      minInternalMass_ = kDefaultMinInternalMass;
      maxInternalMass_ = kDefaultMaxInternalMass;
    } else {
      result = false;
    }
  }
  return result;
}

std::string pv_fragmentationrules::getSeriesName(int n) {
  return isSeriesNumber(n) ? kSeries[n - 1].name : std::string();
}

std::string pv_fragmentationrules::getSeriesDescription(int n) {
  return isSeriesNumber(n) ? kSeries[n - 1].description : std::string("Invalid series");
}

int pv_fragmentationrules::getFirstSeries() { return kFirstSeries; }
int pv_fragmentationrules::getLastSeries() { return kLastSeries; }
// Same values as getFirstSeries and getLastSeries under a second spelling.
int pv_fragmentationrules::getFirstSerie() { return kFirstSeries; }
int pv_fragmentationrules::getLastSerie() { return kLastSeries; }
int pv_fragmentationrules::getTotalSeriesOutput() { return 17; }

}  // namespace halvorn
