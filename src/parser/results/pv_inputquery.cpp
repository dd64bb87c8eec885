/*
 * Collects one query's submitted input from its query section and serves it through plain getters.
 * Construction reads the scalar values at once and splits or decodes those that need it; the ion
 * series wait until a method asks for them, when loadIons reads and parses all three and keeps
 * them. The numbered peak methods reach the lists through series, which triggers the loading and
 * checks the series number. The file is held by reference and is also where unreadable numbers are
 * recorded as errors.
 */
#include "results/pv_inputquery.h"

#include <cstdio>

#include "core/pv_number_text.h"
#include "results/pv_parvexresfile.h"

namespace halvorn {
namespace {

// A character that is no hex digit counts as 0, so percentDecode cannot report it.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

std::string numberedKey(const char* format, int n) {
  char key[32];
  std::snprintf(key, sizeof key, format, n);
  return key;
}

// Items "mass:intensity" separated by commas; runs of commas and items without ":" add nothing.
// An item with a number that is not finite or beyond a double ("inf", "1e999") adds nothing
// either and is error 5 of the file, naming `key`.
pv_inputquery::peak_list parsePeaks(const std::string& text, const pv_parvexresfile& file, const std::string& key) {
  // For "100.5:20,,300" the list gets (100.5, 20); the second comma is skipped at the top of the
  // loop and "300" is dropped for want of a colon.
  pv_inputquery::peak_list peaks;
  std::string::size_type at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ',') ++at;
    if (at >= text.size()) break;
    std::string::size_type end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(at, end - at);
    const std::string::size_type colon = item.find(':');
    double mass = 0.0;
    double intensity = 0.0;
    if (colon == std::string::npos) {
    } else if (leadingFiniteDouble(item.c_str(), mass) && leadingFiniteDouble(item.c_str() + colon + 1, intensity)) {
      peaks.emplace_back(mass, intensity);
    } else {
      file.setError(5, "getPeakList", key.c_str());
    }
    at = end;
  }
  return peaks;
}

}  // namespace

// PepTol and INTERNALS are parsed only when present, so without them their members keep the
// defaults of the class and no number error is recorded for them.
pv_inputquery::pv_inputquery(pv_parvexresfile& file, int query) : file_(file), query_(query) {
  const auto text = [&](const std::string& key) { return file_.getQuerySectionValueStr(query_, key.c_str()); };
  const auto number = [&](const char* key) { return file_.getQuerySectionValueDouble(query_, key); };
  title_ = text("title");
  titleDecoded_ = percentDecode(title_);
  charge_ = text("charge");
  massMin_ = number("mass_min");
  massMax_ = number("mass_max");
  numVals_ = file_.getQuerySectionValueInt(query_, "num_vals");
  numUsed_ = file_.getQuerySectionValueInt(query_, "num_used");
  intMin_ = number("int_min");
  intMax_ = number("int_max");
  for (int n = 1; n <= kQualifiers; ++n) seq_[n - 1] = text(numberedKey("Seq%d", n));
  for (int n = 1; n <= kQualifiers; ++n) comp_[n - 1] = text(numberedKey("Comp%d", n));
  for (int n = 1; n <= kQualifiers; ++n) tag_[n - 1] = text(numberedKey("Tag%d", n));
  // "10,ppm" gives the tolerance 10 and the unit "ppm". With "10" alone the second getNextSubStr
  // returns false and the unit stays empty.
  const std::string pepTol = text("PepTol");
  if (!pepTol.empty()) {
    std::string::size_type position = 0;
    std::string field;
    pv_parvexresfile::getNextSubStr(pepTol, position, field, ",", false);
    pepTol_ = file_.checkedNumber(field, "pv_inputquery", "PepTol");
    if (pv_parvexresfile::getNextSubStr(pepTol, position, field, ",", false)) pepTolUnits_ = field;
  }
  instrument_ = text("INSTRUMENT");
  instrumentDecoded_ = percentDecode(instrument_);
  rules_ = text("RULES");
  const std::string internals = text("INTERNALS");
  if (!internals.empty()) {
    // The number that leads the whole text is the minimum and the one after the first comma the
    // maximum: "50,700" gives 50 and 700. Without a comma the maximum stays -1.
    minInternalMass_ = file_.checkedNumber(internals, "pv_inputquery", "INTERNALS");
    const std::string::size_type comma = internals.find(',');
    if (comma != std::string::npos) {
      maxInternalMass_ = file_.checkedNumber(internals.substr(comma + 1), "pv_inputquery", "INTERNALS");
    }
  }
  itMods_ = text("IT_MODS");
  itModsDecoded_ = percentDecode(itMods_);
  retentionTimes_ = text("RTINSECONDS");
  scans_ = text("SCANS");
}

// A copy refers to the same file and takes over ion series that are already loaded; otherwise it
// loads its own on first use.
pv_inputquery::pv_inputquery(const pv_inputquery& src) = default;

pv_inputquery::~pv_inputquery() = default;

std::string pv_inputquery::percentDecode(const std::string& text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "%2C" gives 2 << 4 | 12, the byte 44, a comma. Decoded bytes are not looked at again, so
    // "%2541" becomes "%41". The bound keeps both digits inside the text.
    if (text[i] == '%' && i + 2 < text.size()) {
      decoded += static_cast<char>((hexValue(text[i + 1]) << 4) | hexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::string pv_inputquery::getStringTitle(bool decoded) const { return decoded ? titleDecoded_ : title_; }
std::string pv_inputquery::getCharge() const { return charge_; }

// Qualifiers are numbered from 1 but stored from 0, and the range test must come before the array
// access.
std::string pv_inputquery::getSeq(int n) const { return n >= 1 && n <= kQualifiers ? seq_[n - 1] : std::string(); }
std::string pv_inputquery::getComp(int n) const { return n >= 1 && n <= kQualifiers ? comp_[n - 1] : std::string(); }
std::string pv_inputquery::getTag(int n) const { return n >= 1 && n <= kQualifiers ? tag_[n - 1] : std::string(); }

double pv_inputquery::getMassMin() const { return massMin_; }
double pv_inputquery::getMassMax() const { return massMax_; }
double pv_inputquery::getIntMin() const { return intMin_; }
double pv_inputquery::getIntMax() const { return intMax_; }
int pv_inputquery::getNumVals() const { return numVals_; }
int pv_inputquery::getNumUsed() const { return numUsed_; }
double pv_inputquery::getPepTol() const { return pepTol_; }
std::string pv_inputquery::getPepTolUnits() const { return pepTolUnits_; }

std::string pv_inputquery::getPepTolString() const {
  if (pepTol_ == 0.0) return std::string();
  std::string number = fixedText(pepTol_, 20);
  const std::string::size_type last = number.find_last_not_of('0');
  // Only zeros are cut, so a decimal point in front of them stays in the text.
  if (last != std::string::npos) number.erase(last + 1);
  return "peptol(" + number + "," + pepTolUnits_ + ")";
}

std::string pv_inputquery::getINSTRUMENT(bool decoded) const { return decoded ? instrumentDecoded_ : instrument_; }
std::string pv_inputquery::getIT_MODS(bool decoded) const { return decoded ? itModsDecoded_ : itMods_; }
std::string pv_inputquery::getRULES() const { return rules_; }
double pv_inputquery::getMinInternalMass() const { return minInternalMass_; }
double pv_inputquery::getMaxInternalMass() const { return maxInternalMass_; }
std::string pv_inputquery::getScanNumbers() const { return scans_; }
std::string pv_inputquery::getRetentionTimes() const { return retentionTimes_; }

void pv_inputquery::loadIons() {
  if (ionsLoaded_) return;
  // Set before the work, so that the series are read and their errors recorded once, even when
  // they turn out empty.
  ionsLoaded_ = true;
  if (numVals_ == 0) return;
  for (int n = 1; n <= 3; ++n) {
    const std::string key = numberedKey("Ions%d", n);
    ionsText_[n - 1] = file_.getQuerySectionValueStr(query_, key.c_str());
    peaks_[n - 1] = parsePeaks(ionsText_[n - 1], file_, key);
  }
}

const pv_inputquery::peak_list* pv_inputquery::series(int n) {
  loadIons();
  // The pointer leads into peaks_, which is filled once, so it holds as long as this object does.
  return n >= 1 && n <= 3 ? &peaks_[n - 1] : nullptr;
}

std::string pv_inputquery::getStringIons1() {
  loadIons();
  return ionsText_[0];
}

std::string pv_inputquery::getStringIons2() {
  loadIons();
  return ionsText_[1];
}

std::string pv_inputquery::getStringIons3() {
  loadIons();
  return ionsText_[2];
}

pv_inputquery::peak_list pv_inputquery::getPeakList(int n) {
  const peak_list* list = series(n);
  return list == nullptr ? peak_list() : *list;
}

int pv_inputquery::getNumberOfPeaks(int n) {
  const peak_list* list = series(n);
  return list == nullptr ? 0 : static_cast<int>(list->size());
}

double pv_inputquery::getPeakMass(int n, int peak) {
  const peak_list* list = series(n);
  // With 5 peaks, numbers 1 to 5 read places 0 to 4 and any other number gives 0.
  if (list == nullptr || peak < 1 || peak > static_cast<int>(list->size())) return 0.0;
  return (*list)[static_cast<std::size_t>(peak - 1)].first;
}

double pv_inputquery::getPeakIntensity(int n, int peak) {
  const peak_list* list = series(n);
  if (list == nullptr || peak < 1 || peak > static_cast<int>(list->size())) return 0.0;
  return (*list)[static_cast<std::size_t>(peak - 1)].second;
}

double pv_inputquery::getTotalIonsIntensity() {
  loadIons();
  // The three series are added up, so a peak listed in two of them counts twice.
  double total = 0.0;
  for (const peak_list& list : peaks_) {
    for (const auto& peak : list) total += peak.second;
  }
  return total;
}

}  // namespace halvorn
