/*
 * Reads, checks and saves an XML configuration that lives in a local file or behind a web address.
 * parseSource picks the way in, completeness_ remembers whether the read went through, and
 * saveValidated asks it before it builds, validates and writes. The content comes from a builder
 * callback, so the same steps serve different documents. Saving works on the object's own error
 * list, while validateBuilt keeps a separate one.
 */
#include "xml/pv_xml_config_file.h"

#include <algorithm>

#include "platform/http/url_masking.h"
#include "core/pv_save_guard.h"
#include "core/pv_config_file_errors.h"
#include "core/pv_filesource.h"
#include "core/pv_http_client.h"
#include "core/pv_text_utils.h"
#include "xml/pv_xml_dom_helper.h"

namespace halvorn {

pv_xml_config_file::pv_xml_config_file(const char* space, const char* defaultFileName, const char* defaultSchemaName)
    : fileName_(defaultFileName),
      schemaFileName_(defaultSchemaName),
      space_(space),
      defaultFileName_(defaultFileName),
      defaultSchemaName_(defaultSchemaName) {}

// The read state comes along, so a copy of an object whose read failed refuses to save too. The
// facts about the last reply start afresh.
pv_xml_config_file::pv_xml_config_file(const pv_xml_config_file& other)
    : pv_errors(),
      fileName_(other.fileName_),
      schemaFileName_(other.schemaFileName_),
      settings_(other.settings_),
      completeness_(other.completeness_),
      space_(other.space_),
      defaultFileName_(other.defaultFileName_),
      defaultSchemaName_(other.defaultSchemaName_) {}

// Takes over names and settings only. The error list, the read state and the defaults stay this
// object's own; copyReadState brings the read state.
pv_xml_config_file& pv_xml_config_file::operator=(const pv_xml_config_file& other) {
  copyNames(other);
  return *this;
}

void pv_xml_config_file::storeNames(const char* fileName, const char* schemaFileName,
                                    const pv_connection_settings* settings) {
  fileName_ = fileName == nullptr ? "" : fileName;
  schemaFileName_ = encodeBlanksForUrl(schemaFileName == nullptr ? "" : schemaFileName);
  if (settings != nullptr) settings_ = *settings;
}

void pv_xml_config_file::copyNames(const pv_xml_config_file& other) {
  fileName_ = other.fileName_;
  schemaFileName_ = other.schemaFileName_;
  settings_ = other.settings_;
}

void pv_xml_config_file::resetNames() {
  settings_.defaultValues();
  fileName_ = defaultFileName_;
  schemaFileName_ = defaultSchemaName_;
}

void pv_xml_config_file::defaultEmptyNames() {
  if (fileName_.empty()) fileName_ = defaultFileName_;
  if (schemaFileName_.empty()) schemaFileName_ = defaultSchemaName_;
}

void pv_xml_config_file::readFailed(int code, const char* name) {
  errs_.setError(code, name);
  completeness_.readStopped(errs_);
}

void pv_xml_config_file::passReadState(pv_read_completeness& built, pv_errs& errs) const {
  if (completeness_.isWhole()) return;
  built.readStopped(completeness_.stopReason(), fileName_);
  errs.appendErrors(completeness_.stopReason());
}

bool pv_xml_config_file::isEmptyDocument(const pv_xml_dom_helper& helper, pv_xml_element root,
                                         const char* rootName) const {
  return helper.isNamed(root, rootName) && helper.countChildElements(root, "") == 0;
}

std::string pv_xml_config_file::schemaLocation(const std::string& schemaFileName) const {
  return std::string(space_) + " " + schemaFileName;
}

bool pv_xml_config_file::parseSource(pv_xml_dom_helper& helper, Fetch fetch) {
  const std::string location = schemaLocation(schemaFileName_);
  const int type = pv_filesource::getSourceType(fileName_.c_str());
  parsedReply_ = false;
  if (type != 3 && type != 4) {
    completeness_.stampSource(fileName_);
    return helper.parseFile(fileName_.c_str(), location.c_str());
  }
  pv_http_client client(&errs_, &settings_);
  // parsedReply_ is still false when the fetch fails, so withinEntryBound applies its bound only
  // after a reply has arrived.
  if (!(client.*fetch)(fileName_.c_str())) return false;
  const std::string& reply = client.getResult();
  parsedReply_ = true;
  // One more than the newlines: two lines parted by one newline count 2, an empty reply 1.
  // withinEntryBound reports this number as the line of its error.
  replyLines_ = 1 + static_cast<int>(std::count(reply.begin(), reply.end(), '\n'));
  return helper.parseBufferWithSchema(defaultFileName_, location.c_str(), reply.data(), static_cast<int>(reply.size()));
}

bool pv_xml_config_file::withinEntryBound(int64_t entries) {
  const int32_t bound = settings_.getMaxEntries();
  // The bound itself is allowed: with a bound of 1000, a reply of 1000 entries passes and one of
  // 1001 is refused.
  if (!parsedReply_ || entries <= bound) return true;
  const std::string why = "more than " + std::to_string(bound) + " entries";
  errs_.setError(PV_ERR_READ_STOPPED, plat::http::maskUrlSecrets(fileName_).c_str(), replyLines_, why.c_str());
  return false;
}

void pv_xml_config_file::saveValidated(const Builder& build, int failureCode) {
  defaultEmptyNames();
  if (!completeness_.isWhole()) {
    // What a failed read left must not replace the file: the file stays as it is.
    errs_.setError(PV_ERR_SAVE_NOT_READ_WHOLE, plat::http::maskUrlSecrets(fileName_).c_str());
    return errs_.setError(failureCode, fileName_.c_str());
  }
  const std::string location = schemaLocation(schemaFileName_);
  pv_xml_dom_helper helper(&errs_);
  if (!build(helper, location)) return errs_.setError(failureCode, fileName_.c_str());
  // The findings of the validation go to the list as 2049; an invalid document is not
  // written, so the file stays readable by the validating read.
  helper.validateDocument(fileName_.c_str(), location.c_str());
  // The helper was given errs_, and its isValid asks that list as well, so what was recorded there
  // before this save counts too.
  if (!helper.isValid()) return errs_.setError(failureCode, fileName_.c_str());
  const pv_save_guard guard(fileName_, completeness_.asRead(), errs_);
  // The guard is asked first, so saveFile does not run without its consent. The new stamp is taken
  // only after a successful write.
  if (!guard.allowed() || !helper.saveFile(fileName_.c_str(), guard.saveRules())) return errs_.setError(failureCode, fileName_.c_str());
  completeness_.stampWritten(guard.written());
}

// The text of an exception during validation wins. Otherwise the first entry of the local list is
// returned, which is where findings that did not stop the parse are looked for.
std::string pv_xml_config_file::validateBuilt(const Builder& build, bool defaultEmptySchema) const {
  pv_errs errs;
  pv_xml_dom_helper helper(&errs);
  const bool useDefault = defaultEmptySchema && schemaFileName_.empty();
  const std::string location = schemaLocation(useDefault ? defaultSchemaName_ : schemaFileName_);
  if (!build(helper, location)) return errs.getErrorString(1);
  const std::string failure = helper.validateDocument(fileName_.c_str(), location.c_str());
  return failure.empty() ? errs.getErrorString(1) : failure;
}

}  // namespace halvorn
