/*
 * Loads, saves and queries the Unimod tables, which live in four owned lists. Reading parses a
 * file, server reply or text into a DOM and passes each container's children to readItems; writing
 * runs the same table of container names the other way through writeItems. The file form needs all
 * four containers, while the buffer form may omit some. Lookups and updateMasses work on the lists
 * in memory, so they reflect whatever was last read or edited.
 */
#include "xml/pv_umod_configfile.h"

#include <cstring>
#include <map>
#include <memory>

#include "core/pv_http_client.h"
#include "xml/pv_xml_dom_helper.h"
#include "xml/pv_xml_text.h"

namespace halvorn {

const char* const pv_umod_configfile::kNamespace = "http://www.unimod.org/xmlns/schema/unimod_2";

namespace {

const char* const kDefaultFileName = "unimod_2.xml";
const char* const kDefaultSchemaName = "unimod_2.xsd";

struct Container {
  const char* name;
  const char* item;
};
// The position is significant: readContainers and buildDocument pair indexes 0 to 3 with elements,
// modifications, amino acids and bricks, so a reordering here must be repeated in both.
const Container kContainers[] = {{"umod:elements", "umod:elem"},
                                 {"umod:modifications", "umod:mod"},
                                 {"umod:amino_acids", "umod:aa"},
                                 {"umod:mod_bricks", "umod:brick"}};

// Reads every item child of `container` into `list`; false at the first that fails.
template <class T>
bool readItems(pv_xml_dom_helper& helper, pv_xml_element container, const char* item, pv_xml_owned_list<T>& list) {
  const pv_xml_child_cursor children = helper.getChildren(container, item);
  for (int i = children.first(); !children.atEnd(i); children.next(i)) {
    const pv_xml_element element = children.item(i);
    // The unique_ptr owns the entry until adopt takes it over, so an entry that fails to read is
    // freed on return. Entries adopted before it stay in the list.
    std::unique_ptr<T> entry(new T);
    if (element.isNull() || !entry->readElement(helper, element) || !helper.isValid()) return false;
    list.adopt(std::move(entry));
  }
  return helper.isValid();
}

bool holdsAnyContainer(const pv_xml_dom_helper& helper, pv_xml_element root) {
  for (const Container& container : kContainers) {
    if (helper.hasChildElement(root, container.name, 0)) return true;
  }
  return false;
}

// Appends `container` holding one `item` child per entry of `list`.
template <class T>
bool writeItems(pv_xml_dom_helper& helper, pv_xml_element root, const Container& names,
                const pv_xml_owned_list<T>& list) {
  const pv_xml_element container = helper.appendChildElement(root, names.name);
  // The container is created before the loop, so an empty list still yields an empty container
  // element.
  if (container.isNull()) return false;
  for (int i = 0; i < list.count(); ++i) {
    const pv_xml_element element = helper.appendChildElement(container, names.item);
    if (element.isNull() || !list.get(i)->writeElement(helper, element) || !helper.isValid()) return false;
  }
  return helper.isValid();
}

}  // namespace

pv_umod_configfile::pv_umod_configfile() : pv_xml_config_file(kNamespace, kDefaultFileName, kDefaultSchemaName) {}

pv_umod_configfile::pv_umod_configfile(const char* fileName, const char* schemaFileName,
                                       const pv_connection_settings* settings)
    : pv_umod_configfile() {
  // The names and settings must be in place first, because read_file takes its source from them.
  storeNames(fileName, schemaFileName, settings);
  read_file();
}

pv_umod_configfile::pv_umod_configfile(const pv_umod_configfile& other) : pv_umod_configfile() { copyFrom(&other); }

pv_umod_configfile& pv_umod_configfile::operator=(const pv_umod_configfile& other) {
  copyFrom(&other);
  return *this;
}

pv_umod_configfile::~pv_umod_configfile() = default;

void pv_umod_configfile::copyFrom(const pv_umod_configfile* other) {
  // The self check is essential: defaultValues below would otherwise empty the very lists about to
  // be copied.
  if (other == nullptr || other == this) return;
  defaultValues();
  elements_ = other->elements_;
  modifications_ = other->modifications_;
  aminoAcids_ = other->aminoAcids_;
  modBricks_ = other->modBricks_;
  // Names and read state come after defaultValues, which resets both.
  copyNames(*other);
  copyReadState(*other);
}

void pv_umod_configfile::defaultValues() {
  elements_.clear();
  modifications_.clear();
  aminoAcids_.clear();
  modBricks_.clear();
  resetNames();
  readBegins();
}

// ---- reading ----

bool pv_umod_configfile::readContainers(pv_xml_dom_helper& helper, pv_xml_element root, bool allRequired) {
  // Slots that are not filled stay null, which the read lambda below takes as a container left out
  // and counts as success.
  pv_xml_element containers[4];
  for (int i = 0; i < 4; ++i) {
    if (!allRequired && !helper.hasChildElement(root, kContainers[i].name, 0)) continue;
    // All containers are located before any is read, so a missing required one fails before the
    // first entry is stored.
    containers[i] = helper.getChildElement(root, kContainers[i].name, 0);
    if (containers[i].isNull()) return false;
  }
  auto read = [&](int i, auto& list) {
    return containers[i].isNull() || readItems(helper, containers[i], kContainers[i].item, list);
  };
  // The chain stops at the first failure: if the modifications fail, the elements are already in
  // their list and the amino acids and bricks are not tried.
  return read(0, elements_) && read(1, modifications_) && read(2, aminoAcids_) && read(3, modBricks_);
}

void pv_umod_configfile::read_file() {
  readBegins();
  // Clearing ahead of the parse keeps entries of an earlier read from surviving a failed one. The
  // names are kept, unlike in defaultValues, because they say what to read.
  clearElements();
  clearModifications();
  clearAminoAcids();
  clearModBricks();
  defaultEmptyNames();
  pv_xml_dom_helper helper(&errs_);
  if (!parseSource(helper, &pv_http_client::getUnimodXml)) return readFailed(5376, fileName_.c_str());
  const pv_xml_element root = helper.getRootElement();
  if (root.isNull()) return readFailed(5376, fileName_.c_str());
  // A reply is counted before anything of it is read into lists.
  int64_t entries = 0;
  // One total covers all containers: 100 elements and 1500 modifications are checked as 1600
  // entries. A missing container adds nothing here and is refused later by readContainers.
  for (const Container& container : kContainers) {
    if (!helper.hasChildElement(root, container.name, 0)) continue;
    entries += helper.countChildElements(helper.getChildElement(root, container.name, 0), container.item);
  }
  if (!withinEntryBound(entries) || !readContainers(helper, root, true)) readFailed(5376, fileName_.c_str());
}

void pv_umod_configfile::read_buffer(const char* text) {
  readBegins();
  clearElements();
  clearModifications();
  clearAminoAcids();
  clearModBricks();
  pv_xml_dom_helper helper(&errs_);
  // Null text gets length 0, since strlen must not be given a null pointer.
  const std::size_t length = text == nullptr ? 0 : std::strlen(text);
  if (!helper.parseBuffer(kDefaultFileName, text, static_cast<int>(length))) return readFailed(5376, "");
  const pv_xml_element root = helper.getRootElement();
  if (root.isNull()) return readFailed(5376, "");
  // A text may leave out any container, but one without any is an empty Unimod document or
  // not a Unimod document at all (a server's or proxy's page): the latter is refused.
  if (!holdsAnyContainer(helper, root) && !isEmptyDocument(helper, root, "umod:unimod")) {
    errs_.setError(2055, kContainers[0].name);
    return readFailed(5376, "");
  }
  // With false, absent containers are skipped, so an accepted empty document ends as four empty
  // lists.
  if (!readContainers(helper, root, false)) readFailed(5376, "");
}

// ---- writing ----

bool pv_umod_configfile::buildDocument(pv_xml_dom_helper& helper, const std::string& location,
                                       bool allContainers) const {
  const pv_xml_element root = helper.createDocument("unimod", kNamespace, "umod", location.c_str(), "2", "0");
  if (root.isNull() || !helper.isValid()) return false;
  auto write = [&](int i, const auto& list) {
    // With allContainers false, an empty list writes nothing: a file object holding only
    // modifications gives one container in save_buffer but four in save_file, matching what
    // read_buffer and read_file demand.
    return (!allContainers && list.count() == 0) || writeItems(helper, root, kContainers[i], list);
  };
  return write(0, elements_) && write(1, modifications_) && write(2, aminoAcids_) && write(3, modBricks_);
}

void pv_umod_configfile::save_file() {
  saveValidated([this](pv_xml_dom_helper& h, const std::string& location) { return buildDocument(h, location, true); },
                5377);
}

std::string pv_umod_configfile::save_buffer() {
  pv_xml_dom_helper helper(&errs_);
  std::string text;
  const bool built = buildDocument(helper, schemaLocation(kDefaultSchemaName), false);
  if (built) helper.saveBuffer(text);
  // The build can succeed and the serialising still fail, so validity is tested again before the
  // text is handed out. On failure the caller gets an empty string.
  if (!built || !isValid()) {
    errs_.setError(5377, "");
    return std::string();
  }
  return text;
}

std::string pv_umod_configfile::validateDocument() const {
  return validateBuilt(
      [this](pv_xml_dom_helper& h, const std::string& location) { return buildDocument(h, location, true); }, true);
}

// ---- lookups and masses ----

int pv_umod_configfile::findModification(const char* name) const {
  if (name == nullptr || *name == '\0') return -1;
  return modifications_.indexOfName(name, &pv_umod_modification::getTitle);
}

std::vector<std::string> pv_umod_configfile::getModFileList(unsigned flags) const {
  std::vector<std::string> names;
  for (int i = 0; i < modifications_.count(); ++i) {
    const std::vector<std::string> own = modifications_.get(i)->getModFileList(flags);
    names.insert(names.end(), own.begin(), own.end());
  }
  // The sort is stable, so names that differ only in case stay in modification order.
  std::stable_sort(names.begin(), names.end(), pv_xml_text::lessNoCase);
  return names;
}

int pv_umod_configfile::findModFileName(const char* name) const {
  if (name == nullptr) return -1;
  const std::string text(name);
  const std::size_t open = text.rfind('(');
  // Cuts the title before the last parenthesis and drops the blank in front of it: in "Phospho
  // (ST)" the parenthesis is at 8, so substr(0, 7) gives "Phospho". An index of 0 is kept out
  // because 0 - 1 would wrap around.
  const std::string title = open == std::string::npos || open == 0 ? text : text.substr(0, open - 1);
  const int index = findModification(title.c_str());
  if (index < 0) return -1;
  // The title lookup ignores case but this comparison does not, so "phospho (ST)" finds the
  // modification and still returns -1 if its name is "Phospho (ST)". All flag bits are set so that
  // no flag narrows the candidates.
  for (const std::string& candidate : modifications_.get(index)->getModFileList(~0u)) {
    if (candidate == text) return index;
  }
  return -1;
}

void pv_umod_configfile::updateMasses() {
  std::map<std::string, std::pair<double, double>> massesByTitle;
  for (int i = 0; i < elements_.count(); ++i) {
    const pv_umod_element* element = elements_.get(i);
    // Assignment through operator[] overwrites an earlier entry, which is how the last of equal
    // titles wins.
    massesByTitle[element->getTitle()] = {element->getMonoMassAsNumber(), element->getAvgeMassAsNumber()};
  }
  const auto massesOf = [&massesByTitle](const std::string& symbol, double& mono, double& average) {
    const auto found = massesByTitle.find(symbol);
    // Returning without touching the outputs is enough for an unknown symbol, because
    // computeMasses sets them to 0 before each call.
    if (found == massesByTitle.end()) return;
    mono = found->second.first;
    average = found->second.second;
  };
  // With H at 1.007825 and O at 15.994915, references of two H and one O give a monoisotopic mass
  // of 2 * 1.007825 + 15.994915 = 18.010565.
  for (int i = 0; i < aminoAcids_.count(); ++i) aminoAcids_.getMutable(i)->computeMasses(massesOf);
  for (int i = 0; i < modBricks_.count(); ++i) modBricks_.getMutable(i)->computeMasses(massesOf);
  for (int i = 0; i < modifications_.count(); ++i) modifications_.getMutable(i)->computeMasses(massesOf);
}

}  // namespace halvorn
