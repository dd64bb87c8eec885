/*
 * Loads a list of quantitation methods from a file, a server or a text, and writes it back as XML.
 * Both readers reset the read state and empty the list, parse into a DOM helper and then share
 * readMethods, which turns "method" elements into owned objects. Saving to a file, saving to a
 * string and validating share buildDocument, so they lay out the methods alike. The helpers
 * created here report into errs_, and the 5120 or 5121 that follows tells which operation failed.
 */
#include "xml/pv_quant_configfile.h"

#include <cstring>
#include <memory>

#include "core/pv_http_client.h"
#include "xml/pv_xml_dom_helper.h"

namespace halvorn {

const char* const pv_quant_configfile::kNamespace = "http://www.halvorn.org/xmlns/schema/quantitation_1";

namespace {

const char* const kDefaultFileName = "quantitation.xml";
const char* const kDefaultSchemaName = "quantitation_1.xsd";

}  // namespace

pv_quant_configfile::pv_quant_configfile() : pv_xml_config_file(kNamespace, kDefaultFileName, kDefaultSchemaName) {}

// The default constructor runs first, so the namespace and default names are in place before the
// given names are stored. The read comes last because it depends on those names.
pv_quant_configfile::pv_quant_configfile(const char* fileName, const char* schemaFileName,
                                         const pv_connection_settings* settings)
    : pv_quant_configfile() {
  storeNames(fileName, schemaFileName, settings);
  read_file();
}

pv_quant_configfile::pv_quant_configfile(const pv_quant_configfile& other) : pv_quant_configfile() {
  copyFrom(&other);
}

pv_quant_configfile& pv_quant_configfile::operator=(const pv_quant_configfile& other) {
  copyFrom(&other);
  return *this;
}

pv_quant_configfile::~pv_quant_configfile() = default;

void pv_quant_configfile::copyFrom(const pv_quant_configfile* other) {
  // Self-copy has to stop here: defaultValues would empty the very list that is about to be
  // copied.
  if (other == nullptr || other == this) return;
  defaultValues();
  methods_ = other->methods_;
  copyNames(*other);
  copyReadState(*other);
}

void pv_quant_configfile::defaultValues() {
  methods_.clear();
  resetNames();
  readBegins();
}

// ---- reading ----

void pv_quant_configfile::readMethods(pv_xml_dom_helper& helper, const std::string& name) {
  // The elements of the quantitation namespace are read whatever prefix the writer gave them.
  helper.bindNamespace(kNamespace);
  const pv_xml_element root = helper.getRootElement();
  if (!helper.isValid()) return readFailed(5120, name.c_str());
  const pv_xml_child_cursor children = helper.getChildren(root, "method");
  const int count = helper.countChildElements(root, "method");
  if (!helper.isValid()) return readFailed(5120, name.c_str());
  // The count is checked before the loop, so a document beyond the bound fails before a single
  // method is built.
  if (!withinEntryBound(count)) return readFailed(5120, name.c_str());
  if (count < 1) {
    // An empty quantitation document is a load failure, but one read whole: saving the empty
    // list loses nothing of it. Any other document without methods is not the file.
    if (isEmptyDocument(helper, root, "quantitation")) return errs_.setError(5120, name.c_str());
    errs_.setError(2055, "method");
    return readFailed(5120, name.c_str());
  }
  for (int i = children.first(); !children.atEnd(i); children.next(i)) {
    const pv_xml_element element = children.item(i);
    std::unique_ptr<pv_quant_method> method(new pv_quant_method);
    if (element.isNull() || !method->readElement(helper, element) || !helper.isValid()) {
      return readFailed(5120, name.c_str());
    }
    // Ownership passes to the list only once the whole element has been read. On a failure above,
    // the unique_ptr frees the partly filled method and reading stops at that element.
    methods_.adopt(std::move(method));
  }
}

void pv_quant_configfile::read_file() {
  readBegins();
  methods_.clear();
  defaultEmptyNames();
  pv_xml_dom_helper helper(&errs_);
  if (!parseSource(helper, &pv_http_client::getQuantitationXml)) return readFailed(5120, fileName_.c_str());
  readMethods(helper, fileName_);
}

void pv_quant_configfile::read_buffer(const char* text) {
  readBegins();
  methods_.clear();
  pv_xml_dom_helper helper(&errs_);
  // Null text is given length 0, since strlen must not receive a null pointer.
  const std::size_t length = text == nullptr ? 0 : std::strlen(text);
  if (!helper.parseBuffer(kDefaultFileName, text, static_cast<int>(length))) return readFailed(5120, "");
  readMethods(helper, "");
}

// ---- writing ----

bool pv_quant_configfile::buildDocument(pv_xml_dom_helper& helper, const std::string& location) const {
  const pv_xml_element root = helper.createDocument("quantitation", kNamespace, "", location.c_str(), "1", "0");
  if (root.isNull() || !helper.isValid()) return false;
  // With no methods the loop is skipped and a document holding just the root counts as success. On
  // a false return the helper may hold a partial tree, so callers must not use it.
  for (int i = 0; i < methods_.count(); ++i) {
    const pv_xml_element element = helper.appendChildElement(root, "method");
    if (element.isNull() || !helper.isValid()) return false;
    if (!methods_.get(i)->writeElement(helper, element) || !helper.isValid()) return false;
  }
  return true;
}

void pv_quant_configfile::save_file() {
  saveValidated([this](pv_xml_dom_helper& h, const std::string& location) { return buildDocument(h, location); },
                5121);
}

std::string pv_quant_configfile::save_buffer() {
  pv_xml_dom_helper helper(&errs_);
  // Unlike save_file, this path has no validation step: a document that can be built is serialised
  // even if the schema would reject it.
  if (!buildDocument(helper, schemaLocation(kDefaultSchemaName))) {
    errs_.setError(5121, "");
    return std::string();
  }
  std::string text;
  helper.saveBuffer(text);
  if (isValid()) return text;
  errs_.setError(5121, "");
  return std::string();
}

std::string pv_quant_configfile::validateDocument() const {
  return validateBuilt([this](pv_xml_dom_helper& h, const std::string& location) { return buildDocument(h, location); },
                       false);
}

}  // namespace halvorn
