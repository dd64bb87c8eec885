#include "config/pv_datfile.h"
#include "config/pv_installer_update.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "platform/http/url_masking.h"
#include "core/pv_config_file_errors.h"
#include "core/pv_english_locale_scope.h"
#include "core/pv_filesource.h"
#include "config/pv_fileutilities.h"
#include "core/pv_line_scanner.h"
#include "core/pv_open_config_file.h"
#include "core/pv_regular_file.h"
#include "core/pv_save_guard.h"
#include "config/pv_section_source.h"
#include "config/pv_section_writer.h"
#include "core/pv_text_utils.h"

namespace halvorn {
namespace {

const char kStatusPage[] = "<BODY><H1>Parvex search status page</H1>";
const char kDefaultFileName[] = "../config/parvex.dat";

// Whether `line` is the header of the section `name`: the name in any letter case alone on its
// line, blanks and tabs allowed after it; "Taxonomy_" is followed by digits only. Any other line
// ("Options.ini <path>" or "Taxonomy_file <path>" of a plug-in's section) opens nothing and is
// kept as it stands.
bool isHeader(const char* line, const char* name) {
  const std::size_t length = std::strlen(name);
  if (compareStartNoCase(line, name, static_cast<unsigned>(length)) != 0) return false;
  const char* rest = line + length;
  if (name[length - 1] == '_') {
    if (!std::isdigit(static_cast<unsigned char>(*rest))) return false;
    while (std::isdigit(static_cast<unsigned char>(*rest))) ++rest;
  }
  // The name may be followed by blanks and tabs, and then by a comment.
  while (*rest == ' ' || *rest == '\t' || *rest == '\r' || *rest == '\n') ++rest;
  return *rest == '\0' || *rest == '#';
}

const char* const kFixedOrder[] = {"Databases", "PARSE", "WWW", "Cluster", "UniGene", "Processor", "Options", "Cron"};

// Every occurrence, left to right; a replacement is never searched again, so a folder whose
// name holds the placeholder itself is written as it is.
void replaceEvery(std::string& text, const char* placeholder, const std::string& replacement) {
  const std::size_t length = std::strlen(placeholder);
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + replacement.size())) {
    text.replace(at, length, replacement);
  }
}

}  // namespace

pv_datfile::pv_datfile() = default;

pv_datfile::pv_datfile(const char* fileName, int findFileTimeout, const pv_connection_settings* settings)
    : fileName_(fileName == nullptr ? std::string() : std::string(fileName)), findFileTimeout_(findFileTimeout) {
  if (settings != nullptr) connectionSettings_.copyFrom(settings);
  read_file();
}

pv_datfile::pv_datfile(const pv_datfile& other) : pv_errors() { copyFrom(&other); }

pv_datfile& pv_datfile::operator=(const pv_datfile& other) {
  copyFrom(&other);
  return *this;
}

pv_datfile::~pv_datfile() = default;

void pv_datfile::copyFrom(const pv_datfile* other) {
  if (other == nullptr || other == this) return;
  clearAllErrors();
  fileName_ = other->fileName_;
  findFileTimeout_ = other->findFileTimeout_;
  databases_.copyFrom(&other->databases_);
  databases_.copyCommentsFrom(&other->databases_);
  parseOptions_.copyFrom(&other->parseOptions_);
  wwwOptions_.copyFrom(&other->wwwOptions_);
  processors_.copyFrom(&other->processors_);
  copyTaxonomyRules(other);
  clusterParams_.copyFrom(&other->clusterParams_);
  unigeneOptions_.copyFrom(&other->unigeneOptions_);
  parvexOptions_.copyFrom(&other->parvexOptions_);
  cronOptions_.copyFrom(&other->cronOptions_);
  parvexFiles_.copyFrom(&other->parvexFiles_);
  comments_ = other->comments_;
  connectionSettings_.copyFrom(&other->connectionSettings_);
  readWhole_ = other->readWhole_;
  asRead_ = other->asRead_;
  places_ = other->places_;
}

void pv_datfile::defaultValues() {
  clearAllErrors();
  databases_.defaultValues();
  parseOptions_.defaultValues();
  wwwOptions_.defaultValues();
  processors_.defaultValues();
  defaultTaxonomyRules();
  clusterParams_.defaultValues();
  unigeneOptions_.defaultValues();
  parvexOptions_.defaultValues();
  cronOptions_.defaultValues();
  parvexFiles_.defaultValues();
  comments_.clear();
  places_.clear();
  readWhole_ = true;
  asRead_ = pv_file_stamp();
}

void pv_datfile::defaultFileName() {
  if (!fileName_.empty()) return;
  fileName_ = pv_fileutilities::findParvexDat(nullptr, &errs_, findFileTimeout_);
}

void pv_datfile::defaultTaxonomyRules() {
  for (auto& slot : taxonomy_) slot.reset();
}

void pv_datfile::copyTaxonomyRules(const pv_datfile* other) {
  defaultTaxonomyRules();
  for (std::size_t i = 0; i < taxonomy_.size(); ++i) {
    if (other->taxonomy_[i]) taxonomy_[i] = std::make_unique<pv_taxonomyrules>(*other->taxonomy_[i]);
  }
}

bool pv_datfile::read_file() {
  defaultValues();
  // Until the input has been read to its end, what this object holds must not replace it.
  readWhole_ = false;
  defaultFileName();
  const int type = pv_filesource::getSourceType(fileName_.c_str());
  if (type == 1) fileName_ = pv_fileutilities::findParvexDat(fileName_.c_str(), &errs_, findFileTimeout_);
  if (fileName_.empty()) return false;

  asRead_ = pv_file_stamp::of(fileName_);
  pv_filesource source(&errs_, &connectionSettings_);
  if (!source.open(fileName_.c_str(), pv_filesource::KIND_PARVEX_DAT, false)) return false;
  {
    EnglishLocaleScope english;
    pv_section_source in(source, errs_, fileName_, connectionSettings_);
    in.setAllowsIncludes(type < 3);
    int sectionsRead = 0;
    bool complete = readSections(in, sectionsRead);
    if (complete && sectionsRead == 0 && source.isReply()) {
      // An answer without any section (empty, only comments, or some other page) is not the
      // main configuration file.
      errs_.setError(1537);
      complete = false;
    }
    readWhole_ = complete && in.isReadWhole();
    // A read that stopped early (a bound, a cut line) lacks the sections after the stop: the
    // databases read would all miss their parse rules, and those findings would displace
    // the reason the read stopped.
    if (readWhole_) {
      checkAndCompileParseRules();
      applyNodeControlRule();
    }
  }
  source.close();
  return isValid();
}

bool pv_datfile::readSections(pv_section_source& in, int& sectionsRead) {
  std::string pending;
  while (char* line = in.nextLine()) {
    if (line[0] == '#' || isBlankLine(line)) {
      appendKeptLine(pending, line);
      continue;
    }
    if (std::strncmp(line, kStatusPage, sizeof kStatusPage - 1) == 0) {
      errs_.setError(2307);
      return false;
    }
    if (!opensReadSection(line)) {
      // Text this object does not model stays where it stood, in the block it falls in, so
      // that a save writes it back in place.
      keepUnreadText(in, line, pending);
      continue;
    }
    comments_.push_back(std::move(pending));
    pending.clear();
    section_place place;
    place.name = sectionName(line);
    // Written back as it was written: "DATABASES", "options  # ours" (blanks and tabs before and
    // after it go, as on every line a section keeps; CRs stay).
    place.header = line;
    while (!place.header.empty() && (place.header.back() == ' ' || place.header.back() == '\t')) place.header.pop_back();
    pv_customproperty* lines = linesOf(place.name);
    place.part = lines != nullptr ? lines->beginPart() : 0;
    places_.push_back(std::move(place));
    in.takeEndLine();
    readSectionOfHeader(in, line);
    // "End of plugin", "END": written back as read too.
    places_.back().endLine = in.takeEndLine();
    ++sectionsRead;
  }
  if (!pending.empty()) comments_.push_back(std::move(pending));
  return true;
}

// Whether `header` opens a section that this object reads and writes: not the Files section,
// not a taxonomy section whose number is out of range or already read, not any other line.
bool pv_datfile::opensReadSection(const char* header) const {
  if (isHeader(header, "Files")) return false;
  if (isHeader(header, "Taxonomy_")) {
    const int number = pv_line_scanner::atoi(header + 9);
    return number >= 0 && number <= maxTaxonomyRules && !taxonomy_[static_cast<std::size_t>(number)];
  }
  static const char* const kReadSections[] = {"Databases", "WWW",     "PARSE",   "Processor",
                                              "Cluster",   "UniGene", "Options", "Cron"};
  for (const char* name : kReadSections) {
    if (isHeader(header, name)) return true;
  }
  return false;
}

// Appends a line that opens no read section to `block` as it stood. The Files section, and a
// taxonomy section that cannot be read (1551 for its number, 1567 for a second one), are kept
// whole up to their end line; any other line (a plug-in's own section line by line) alone.
//
// A second taxonomy section of a number already read has a place of its own among the
// sections: it is written back in its place only while the section of its number exists, so
// that a section removed through the object does not come back from its kept copy.
void pv_datfile::keepUnreadText(pv_section_source& in, const char* line, std::string& block) {
  bool wholeSection = isHeader(line, "Files");
  bool secondTaxonomy = false;
  int number = -1;
  if (isHeader(line, "Taxonomy_")) {
    number = pv_line_scanner::atoi(line + 9);
    if (number < 0 || number > maxTaxonomyRules) {
      errs_.setError(1551, fileName_.c_str(), line);
    } else {
      errs_.setError(1567, number);
      secondTaxonomy = true;
    }
    wholeSection = true;
  }
  std::string text;
  appendKeptLine(text, in.rawLine());
  if (wholeSection) {
    while (const char* next = in.nextLine()) {
      appendKeptLine(text, in.rawLine());
      if (pv_section_source::isEndLine(next)) break;
    }
  }
  if (!secondTaxonomy) {
    block += text;
    return;
  }
  comments_.push_back(std::move(block));
  block.clear();
  section_place place;
  place.name = "Taxonomy_" + std::to_string(number);  // `line` holds the last line read by now
  place.kept = true;
  place.keptText = std::move(text);
  places_.push_back(std::move(place));
}

std::string pv_datfile::sectionName(const char* header) {
  if (isHeader(header, "Taxonomy_")) return "Taxonomy_" + std::to_string(pv_line_scanner::atoi(header + 9));
  for (const char* name : kFixedOrder) {
    if (isHeader(header, name)) return name;
  }
  return std::string();
}

pv_customproperty* pv_datfile::linesOf(const std::string& name) {
  return const_cast<pv_customproperty*>(static_cast<const pv_datfile*>(this)->linesOf(name));
}

const pv_customproperty* pv_datfile::linesOf(const std::string& name) const {
  if (name == "PARSE") return &parseOptions_;
  if (name == "WWW") return &wwwOptions_;
  if (name == "Processor") return &processors_;
  if (name == "Cluster") return &clusterParams_;
  if (name == "UniGene") return &unigeneOptions_;
  if (name == "Options") return &parvexOptions_;
  if (name == "Cron") return &cronOptions_;
  return nullptr;
}

void pv_datfile::readSectionOfHeader(pv_section_source& in, const char* header) {
  if (isHeader(header, "Databases")) {
    databases_.readSection(in);
  } else if (isHeader(header, "WWW")) {
    wwwOptions_.readSection(in);
  } else if (isHeader(header, "PARSE")) {
    parseOptions_.readSection(in);
  } else if (isHeader(header, "Processor")) {
    processors_.readSection(in, databases_);
  } else if (isHeader(header, "Cluster")) {
    clusterParams_.readSection(in);
  } else if (isHeader(header, "UniGene")) {
    unigeneOptions_.readSection(in);
  } else if (isHeader(header, "Taxonomy_")) {
    get_taxonomy_rules(in, header);
  } else if (isHeader(header, "Options")) {
    parvexOptions_.readSection(in);
  } else if (isHeader(header, "Cron")) {
    cronOptions_.readSection(in);
  }
}

void pv_datfile::get_taxonomy_rules(pv_section_source& in, const char* header) {
  auto& slot = taxonomy_[static_cast<std::size_t>(pv_line_scanner::atoi(header + 9))];
  slot = std::make_unique<pv_taxonomyrules>();
  slot->setSectionAvailable(true);
  slot->readSection(in);
}

void pv_datfile::checkAndCompileParseRules() {
  const int count = databases_.getNumberOfDatabases();
  for (int i = 0; i < count; ++i) {
    const pv_databaseoptions* database = databases_.getDatabase(i);
    if (!database->isActive()) continue;
    auto check = [&](int number, const char* kind) {
      pv_parserule* rule = parseOptions_.getParseRuleForCompiling(number);
      if (rule == nullptr || !rule->isAvailable()) {
        errs_.setError(1538, fileName_.c_str(), database->getName().c_str(), kind);
        return;
      }
      if (!rule->isCompiled()) rule->compileAccessionRegex(&errs_);
    };
    check(database->getAccessionParseRuleIndex(), "accession");
    check(database->getDescriptionParseRuleIndex(), "description");
    if (database->isLocalRefFile()) check(database->getAccessionRefParseRuleIndex(), "accessionRef");
  }
}

void pv_datfile::applyNodeControlRule() {
  static const char kNodeRoleFile[] = "../config/iam.dat";
  if (!clusterParams_.isEnabled() || !pv_fileutilities::doesFileExist(kNodeRoleFile)) return;
  int role = -2;
  if (FILE* file = openRegularFileStream(kNodeRoleFile, nullptr)) {
    char text[32] = {};
    const std::size_t read = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[read] = '\0';
    pv_line_scanner scanner(text);
    int32_t value = 0;
    if (scanner.readInt(value)) role = value;
  }
  if (role != 0) return;
  // Only the value in memory changes: the section's lines are put back as they were read.
  const pv_customproperty lines(parvexOptions_);
  parvexOptions_.setParvexControlFile(parvexOptions_.getParvexNodeCtrlFile().c_str());
  static_cast<pv_customproperty&>(parvexOptions_) = lines;
}

// A file that was read is written with its sections in the order in which they were read,
// each after the comment block that stood before it, so that every line stays in its place and
// what is read back is what was read (a second section of a name ends where it began; a kept
// second taxonomy section follows the one read). Sections that a caller added come next, in
// the fixed order, then the comments after the last section. An object that read no section
// writes every section in the fixed order.
std::string pv_datfile::composeFile() const {
  if (places_.empty()) return composeInFixedOrder();
  std::string out;
  std::set<std::string> written;
  auto wasWritten = [&written](const std::string& name) { return written.count(name) != 0; };
  // Each place writes the entries of its part up to the part of the next read section of its
  // name; the first place of a name also writes entries added in front of it, the last one those
  // added at the end. Parts survive lines deleted or added through the object.
  std::vector<int> partEnds(places_.size(), INT_MAX);
  std::vector<bool> firstOfName(places_.size(), false);
  std::map<std::string, int> nextParts;
  for (std::size_t k = places_.size(); k-- > 0;) {
    if (places_[k].kept) continue;
    const auto next = nextParts.find(places_[k].name);
    if (next != nextParts.end()) partEnds[k] = next->second;
    nextParts[places_[k].name] = places_[k].part;
  }
  std::set<std::string> named;
  for (std::size_t k = 0; k < places_.size(); ++k) {
    if (!places_[k].kept) firstOfName[k] = named.insert(places_[k].name).second;
  }
  auto taxonomyOf = [this](const std::string& name) -> const pv_taxonomyrules* {
    return getTaxonomyRules(pv_line_scanner::atoi(name.c_str() + 9));
  };
  for (std::size_t k = 0; k < places_.size(); ++k) {
    if (k < comments_.size()) out += comments_[k];
    const section_place& place = places_[k];
    if (place.kept) {
      const pv_taxonomyrules* rules = taxonomyOf(place.name);
      if (rules != nullptr && rules->isSectionAvailable()) out += place.keptText;
      continue;
    }
    if (place.name.rfind("Taxonomy_", 0) == 0) {
      const pv_taxonomyrules* rules = taxonomyOf(place.name);
      if (rules != nullptr && rules->isSectionAvailable() && !wasWritten(place.name)) {
        pv_section_writer::writeProperties(out, place.header, *rules, 0, rules->getNumberOfProperties(),
                                           place.endLine);
      }
    } else if (place.name == "Databases") {
      if (databases_.isSectionAvailable() && !wasWritten(place.name)) databases_.writeSection(out, place.header, place.endLine);
    } else if (const pv_customproperty* lines = linesOf(place.name)) {
      if (isAvailable(place.name)) {
        const int first = firstOfName[k] ? 0 : lines->firstEntryOfPart(place.part);
        const int end = partEnds[k] == INT_MAX ? INT_MAX : lines->firstEntryOfPart(partEnds[k]);
        pv_section_writer::writeProperties(out, place.header, *lines, first, end, place.endLine);
      }
    }
    written.insert(place.name);
  }
  for (const char* name : kFixedOrder) {
    if (std::strcmp(name, "Cluster") == 0) {
      for (std::size_t i = 0; i < taxonomy_.size(); ++i) {
        const std::string taxonomy = "Taxonomy_" + std::to_string(i);
        if (taxonomy_[i] && taxonomy_[i]->isSectionAvailable() && !wasWritten(taxonomy)) {
          pv_section_writer::writeProperties(out, taxonomy, *taxonomy_[i]);
        }
      }
    }
    if (wasWritten(name) || !isAvailable(name)) continue;
    if (std::strcmp(name, "Databases") == 0) {
      databases_.writeSection(out);
    } else {
      pv_section_writer::writeProperties(out, name, *linesOf(name));
    }
  }
  for (std::size_t k = places_.size(); k < comments_.size(); ++k) out += comments_[k];
  return out;
}

bool pv_datfile::isAvailable(const std::string& name) const {
  if (name == "Databases") return databases_.isSectionAvailable();
  if (name == "PARSE") return parseOptions_.isSectionAvailable();
  if (name == "WWW") return wwwOptions_.isSectionAvailable();
  if (name == "Processor") return processors_.isSectionAvailable();
  if (name == "Cluster") return clusterParams_.isSectionAvailable();
  if (name == "UniGene") return unigeneOptions_.isSectionAvailable();
  if (name == "Options") return parvexOptions_.isSectionAvailable();
  if (name == "Cron") return cronOptions_.isSectionAvailable();
  return false;
}

std::string pv_datfile::composeInFixedOrder() const {
  std::string out;
  std::size_t block = 0;
  auto writeBlock = [&]() {
    if (block < comments_.size()) out += comments_[block];
    ++block;
  };
  writeBlock();
  if (databases_.isSectionAvailable()) {
    databases_.writeSection(out);
    writeBlock();
  }
  auto writeProperties = [&](bool available, const std::string& header, const pv_customproperty& lines) {
    if (!available) return;
    pv_section_writer::writeProperties(out, header, lines);
    writeBlock();
  };
  writeProperties(parseOptions_.isSectionAvailable(), "PARSE", parseOptions_);
  writeProperties(wwwOptions_.isSectionAvailable(), "WWW", wwwOptions_);
  for (std::size_t i = 0; i < taxonomy_.size(); ++i) {
    if (taxonomy_[i]) writeProperties(taxonomy_[i]->isSectionAvailable(), "Taxonomy_" + std::to_string(i), *taxonomy_[i]);
  }
  writeProperties(clusterParams_.isSectionAvailable(), "Cluster", clusterParams_);
  writeProperties(unigeneOptions_.isSectionAvailable(), "UniGene", unigeneOptions_);
  writeProperties(processors_.isSectionAvailable(), "Processor", processors_);
  writeProperties(parvexOptions_.isSectionAvailable(), "Options", parvexOptions_);
  writeProperties(cronOptions_.isSectionAvailable(), "Cron", cronOptions_);
  while (block < comments_.size()) writeBlock();
  return out;
}

bool pv_datfile::save_file() {
  clearAllErrors();
  if (fileName_.empty()) fileName_ = kDefaultFileName;
  if (!readWhole_) {
    errs_.setError(PV_ERR_SAVE_NOT_READ_WHOLE, plat::http::maskUrlSecrets(fileName_).c_str());
    return false;
  }
  std::string text;
  {
    EnglishLocaleScope english;
    text = composeFile();
  }
  const pv_save_guard guard(fileName_, asRead_, errs_);
  if (!guard.allowed()) return false;
  FILE* file = openConfigFile(fileName_.c_str(), "w", &errs_, guard.saveRules());
  if (file == nullptr) return false;
  std::fwrite(text.data(), 1, text.size(), file);
  const bool writeFailed = errs_.anyIoErrors(file) || std::fflush(file) != 0;
  if (std::fclose(file) != 0 || writeFailed) {
    errs_.setErrorPlusErrno(264, fileName_.c_str());
    return false;
  }
  asRead_ = guard.written();
  return true;
}

std::string pv_datfile::getFileName() const { return fileName_; }
void pv_datfile::setFileName(const char* fileName) { fileName_ = fileName == nullptr ? std::string() : fileName; }
int pv_datfile::getFindFileTimeout() const { return findFileTimeout_; }
void pv_datfile::setFindFileTimeout(int seconds) { findFileTimeout_ = seconds; }

pv_connection_settings pv_datfile::getConnectionSettings() const { return connectionSettings_; }
void pv_datfile::setConnectionSettings(const pv_connection_settings* settings) {
  if (settings != nullptr) connectionSettings_.copyFrom(settings);
}

const pv_databases* pv_datfile::getDatabases() const { return &databases_; }
void pv_datfile::setDatabases(const pv_databases* section) { databases_.copyFrom(section); }
const pv_parseoptions* pv_datfile::getParseOptions() const { return &parseOptions_; }
void pv_datfile::setParseOptions(const pv_parseoptions* section) { parseOptions_.copyFrom(section); }
const pv_wwwoptions* pv_datfile::getWWWOptions() const { return &wwwOptions_; }
void pv_datfile::setWWWOptions(const pv_wwwoptions* section) { wwwOptions_.copyFrom(section); }
const pv_processoroptions* pv_datfile::getProcessors() const { return &processors_; }
void pv_datfile::setProcessors(const pv_processoroptions* section) { processors_.copyFrom(section); }
const pv_clusterparams* pv_datfile::getClusterParams() const { return &clusterParams_; }
void pv_datfile::setClusterParams(const pv_clusterparams* section) { clusterParams_.copyFrom(section); }
const pv_unigeneoptions* pv_datfile::getUniGeneOptions() const { return &unigeneOptions_; }
void pv_datfile::setUniGeneOptions(const pv_unigeneoptions* section) { unigeneOptions_.copyFrom(section); }
const pv_parvexoptions* pv_datfile::getParvexOptions() const { return &parvexOptions_; }
void pv_datfile::setParvexOptions(const pv_parvexoptions* section) { parvexOptions_.copyFrom(section); }
const pv_cronoptions* pv_datfile::getCronOptions() const { return &cronOptions_; }
void pv_datfile::setCronOptions(const pv_cronoptions* section) { cronOptions_.copyFrom(section); }
const pv_parvexfiles* pv_datfile::getParvexFiles() const { return &parvexFiles_; }
void pv_datfile::setParvexFiles(const pv_parvexfiles* section) { parvexFiles_.copyFrom(section); }

const pv_taxonomyrules* pv_datfile::getTaxonomyRules(int number) const {
  if (number < 0 || number > maxTaxonomyRules) return nullptr;
  return taxonomy_[static_cast<std::size_t>(number)].get();
}

void pv_datfile::setTaxonomyRules(int number, const pv_taxonomyrules* rules) {
  if (number < 0 || number > maxTaxonomyRules) return;
  auto& slot = taxonomy_[static_cast<std::size_t>(number)];
  if (rules == nullptr) {
    slot.reset();
    return;
  }
  if (!slot) slot = std::make_unique<pv_taxonomyrules>();
  slot->copyFrom(rules);
}

int pv_datfile::getMaxTaxonomyRules() const { return maxTaxonomyRules; }

bool pv_datfile::isReadWhole() const { return readWhole_; }

void pv_datfile::fillPlaceholders(std::string& value, const std::string& root, const std::string& hostName,
                                  const std::string& url) {
  // Every placeholder of a value is filled, not only the first: a line such as a cron job that
  // names the root folder twice would otherwise be saved with a placeholder left in it.
  replaceEvery(value, "###ROOT###", root);
  replaceEvery(value, "###HOSTNAME###", hostName);
  if (!url.empty()) replaceEvery(value, "###URL###", url);
}

bool pv_datfile::replaceHashes(pv_customproperty& lines, const std::string& root, const std::string& hostName,
                               const std::string& url) {
  const int count = lines.getNumberOfProperties();
  bool replaced = true;
  for (int i = 0; i < count; ++i) {
    const std::string before = lines.getPropValStringByNumber(i);
    std::string value = before;
    fillPlaceholders(value, root, hostName, url);
    if (value == before || lines.setPropValStringByNumber(i, value.c_str())) continue;
    // A line read with blanks or tabs at its end, which the readers pass over: the value is
    // written without them.
    const std::size_t last = value.find_last_not_of(" \t");
    value.erase(last == std::string::npos ? 0 : last + 1);
    if (!lines.setPropValStringByNumber(i, value.c_str())) replaced = false;
  }
  return replaced;
}

bool pv_datfile::updateForInstaller(pv_errs* errs, const char* templateFile, const char* existingFile,
                                    const char* rootDir, const char* url, const char* sequenceDir,
                                    bool clusterEnabled, WST webServerType, const char* userGroup,
                                    const char* monitorGroup, uint32_t updateFlags) {
  if (errs == nullptr) return false;
  return pv_installer_update().run(*this, *errs, templateFile, existingFile, rootDir, url, sequenceDir,
                                   clusterEnabled, webServerType, userGroup, monitorGroup, updateFlags);
}

}  // namespace halvorn
