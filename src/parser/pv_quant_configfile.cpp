/*
 * Reads a list of quantitation methods from XML and writes it back. read_file takes the text from
 * a server or a local file, read_buffer takes it from memory, and both leave it to readMethods to
 * turn each "method" element into an object owned by methods_. In the other direction
 * buildDocument makes the document for save_file, save_buffer and validateDocument, which differ
 * in what they do with it. Reading and saving record their failures in errs_: 5120 for a read,
 * 5121 for a save.
 */
#include "pv_quant_configfile.h"

#include <cstring>
#include <memory>

#include "pv_filesource.h"
#include "pv_http_client.h"
#include "pv_text_utils.h"
#include "pv_xml_dom_helper.h"

namespace halvorn {

const char* const pv_quant_configfile::kNamespace = "http://www.halvorn.org/xmlns/schema/quantitation_1";

namespace {

const char* const kDefaultFileName = "quantitation.xml";
const char* const kDefaultSchemaName = "quantitation_1.xsd";

}  // namespace

pv_quant_configfile::pv_quant_configfile() : fileName_(kDefaultFileName), schemaFileName_(kDefaultSchemaName) {}

pv_quant_configfile::pv_quant_configfile(const char* fileName, const char* schemaFileName,
                                         const pv_connection_settings* settings)
    : fileName_(fileName == nullptr ? "" : fileName),
      schemaFileName_(encodeBlanksForUrl(schemaFileName == nullptr ? "" : schemaFileName)) {
  // The settings must be in place before read_file, which hands them to the HTTP client.
  if (settings != nullptr) settings_ = *settings;
  read_file();
}

pv_quant_configfile::pv_quant_configfile(const pv_quant_configfile& other) : pv_errors() { copyFrom(&other); }

pv_quant_configfile& pv_quant_configfile::operator=(const pv_quant_configfile& other) {
  copyFrom(&other);
  return *this;
}

pv_quant_configfile::~pv_quant_configfile() = default;

// The error list is left out, so this object keeps its own entries and takes none from `other`.
void pv_quant_configfile::copyFrom(const pv_quant_configfile* other) {
  if (other == nullptr || other == this) return;
  defaultValues();
  methods_ = other->methods_;
  fileName_ = other->fileName_;
  schemaFileName_ = other->schemaFileName_;
  settings_ = other->settings_;
}

void pv_quant_configfile::defaultValues() {
  methods_.clear();
  settings_.defaultValues();
  fileName_ = kDefaultFileName;
  schemaFileName_ = kDefaultSchemaName;
}

// Called before a file is read or saved, so a null or empty name given to the constructor ends up
// as the default one.
void pv_quant_configfile::defaultNames() {
  if (fileName_.empty()) fileName_ = kDefaultFileName;
  if (schemaFileName_.empty()) schemaFileName_ = kDefaultSchemaName;
}

std::string pv_quant_configfile::schemaLocation(const std::string& schemaFileName) const {
  // A blank separates the namespace from the schema's place, so a blank within the name would
  // split it in two. That is why the constructor encodes the name: "my schema.xsd" arrives here as
  // "my%20schema.xsd".
  return std::string(kNamespace) + " " + schemaFileName;
}

// ---- reading ----

void pv_quant_configfile::readMethods(pv_xml_dom_helper& helper, const std::string& name) {
  const pv_xml_element root = helper.getRootElement();
  if (!helper.isValid()) return errs_.setError(5120, name.c_str());
  const pv_xml_child_cursor children = helper.getChildren(root, "method");
  const int count = helper.countChildElements(root, "method");
  // A document without a single method counts as a failed read, not as an empty list.
  if (!helper.isValid() || count < 1) return errs_.setError(5120, name.c_str());
  for (int i = children.first(); !children.atEnd(i); children.next(i)) {
    const pv_xml_element element = children.item(i);
    std::unique_ptr<pv_quant_method> method(new pv_quant_method);
    if (element.isNull() || !method->readElement(helper, element) || !helper.isValid()) {
      // Methods adopted before the bad one stay in methods_, so a list that is not empty does not
      // prove that the read succeeded.
      return errs_.setError(5120, name.c_str());
    }
    // Ownership passes to methods_ only for a method read in full; on the error return above, the
    // unique_ptr frees it.
    methods_.adopt(std::move(method));
  }
}

void pv_quant_configfile::read_file() {
  // Cleared first, so a read that fails before readMethods leaves an empty list and not the
  // methods of an earlier file.
  methods_.clear();
  defaultNames();
  const std::string location = schemaLocation(schemaFileName_);
  pv_xml_dom_helper helper(&errs_);
  const int type = pv_filesource::getSourceType(fileName_.c_str());
  bool parsed = false;
  // Types 3 and 4 are fetched through the HTTP client and parsed from its result while the client
  // still exists; every other type is parsed as a local file.
  if (type == 3 || type == 4) {
    pv_http_client client(&errs_, &settings_);
    parsed = client.getQuantitationXml(fileName_.c_str()) &&
             helper.parseBufferWithSchema(kDefaultFileName, location.c_str(), client.getResult().data(),
                                          static_cast<int>(client.getResult().size()));
  } else {
    parsed = helper.parseFile(fileName_.c_str(), location.c_str());
  }
  if (!parsed) return errs_.setError(5120, fileName_.c_str());
  readMethods(helper, fileName_);
}

void pv_quant_configfile::read_buffer(const char* text) {
  methods_.clear();
  pv_xml_dom_helper helper(&errs_);
  const std::size_t length = text == nullptr ? 0 : std::strlen(text);
  // Unlike read_file, this passes no schema location. The errors carry an empty name because a
  // buffer has none, and fileName_ stays as it was.
  if (!helper.parseBuffer(kDefaultFileName, text, static_cast<int>(length))) return errs_.setError(5120, "");
  readMethods(helper, "");
}

// ---- writing ----

bool pv_quant_configfile::buildDocument(pv_xml_dom_helper& helper, const std::string& location) const {
  const pv_xml_element root = helper.createDocument("quantitation", kNamespace, "", location.c_str(), "1", "0");
  if (root.isNull() || !helper.isValid()) return false;
  for (int i = 0; i < methods_.count(); ++i) {
    const pv_xml_element element = helper.appendChildElement(root, "method");
    if (element.isNull() || !helper.isValid()) return false;
    // The first failure leaves a document with only some of the methods, so a caller must drop it
    // when false comes back, as all three here do.
    if (!methods_.get(i)->writeElement(helper, element) || !helper.isValid()) return false;
  }
  return true;
}

void pv_quant_configfile::save_file() {
  defaultNames();
  const std::string location = schemaLocation(schemaFileName_);
  pv_xml_dom_helper helper(&errs_);
  if (!buildDocument(helper, location)) return errs_.setError(5121, fileName_.c_str());
  // The findings of the validation go to the list as 2049; an invalid document is not
  // written, so the file stays readable by the validating read.
  helper.validateDocument(fileName_.c_str(), location.c_str());
  // The order matters: saveFile runs only if the helper is still valid after the validation, so a
  // refused document leaves the existing file alone.
  if (!helper.isValid() || !helper.saveFile(fileName_.c_str())) errs_.setError(5121, fileName_.c_str());
}

std::string pv_quant_configfile::save_buffer() {
  pv_xml_dom_helper helper(&errs_);
  // The text refers to the default schema name, even when this object was given another, and it is
  // not validated before it is returned.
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
  // A local list collects the findings, so checking the document leaves the object's own errors
  // unchanged.
  pv_errs errs;
  pv_xml_dom_helper helper(&errs);
  const std::string location = schemaLocation(schemaFileName_);
  if (!buildDocument(helper, location)) return errs.getErrorString(1);
  const std::string failure = helper.validateDocument(fileName_.c_str(), location.c_str());
  // The validation's own text comes first; the error list is asked only when that text is empty.
  return failure.empty() ? errs.getErrorString(1) : failure;
}

}  // namespace halvorn
