#pragma once

#include <functional>
#include <string>

#include "core/pv_connection_settings.h"
#include "core/pv_errors.h"
#include "core/pv_read_completeness.h"
#include "xml/pv_xml_element.h"

namespace halvorn {

class pv_http_client;
class pv_xml_dom_helper;

// What the XML configuration files (Unimod, quantitation) share: the file name (a local
// path, or the search server's address when it starts "http:" or "https:" in any case),
// the schema file name and the connection settings; reading the file or the server's reply
// with schema validation; saving a built document only when it validates; and validating a
// built document apart from the object's error list.
//
// A read that fails leaves the lists empty or partial. Until a read goes through whole or the
// values are reset, such an object refuses to save over its file (266, then the file's own
// save failure), also after its error list has been cleared.
class pv_xml_config_file : public pv_errors {
 public:
  // Builds a document into a helper with the given schema location; false on failure.
  using Builder = std::function<bool(pv_xml_dom_helper&, const std::string&)>;
  // Fetches the file from the server whose base address is given.
  using Fetch = bool (pv_http_client::*)(const char*);

  void setFileName(const char* fileName) { fileName_ = fileName == nullptr ? "" : fileName; }
  std::string getFileName() const { return fileName_; }
  // Stored as given.
  void setSchemaFileName(const char* name) { schemaFileName_ = name == nullptr ? "" : name; }
  std::string getSchemaFileName() const { return schemaFileName_; }
  void setConnectionSettings(const pv_connection_settings& settings) { settings_ = settings; }
  pv_connection_settings getConnectionSettings() const { return settings_; }

  // False after a read that failed or found no file of this kind, until a read goes through
  // whole or the values are reset.
  bool isReadWhole() const { return completeness_.isWhole(); }
  // What is built from this object (a mod file, masses) holds no more of the file than this
  // object does: while this object is not read whole, `built` is marked as not read whole
  // either, so that it refuses to save, and the reasons go to `errs`.
  void passReadState(pv_read_completeness& built, pv_errs& errs) const;

 protected:
  pv_xml_config_file(const char* space, const char* defaultFileName, const char* defaultSchemaName);
  // A copy starts with an empty error list.
  pv_xml_config_file(const pv_xml_config_file& other);
  pv_xml_config_file& operator=(const pv_xml_config_file& other);

  // The names given to the reading constructors: the schema name with blanks as "%20".
  void storeNames(const char* fileName, const char* schemaFileName, const pv_connection_settings* settings);
  void copyNames(const pv_xml_config_file& other);
  // Default names and settings.
  void resetNames();
  // Empty names become the defaults.
  void defaultEmptyNames();
  // A read begins, or the values are reset: nothing stands against a save.
  void readBegins() {
    completeness_.readStarted();
    parsedReply_ = false;
  }
  // Records `code` with `name` and marks the read as not whole.
  void readFailed(int code, const char* name);
  // Whether a parsed document in which none of the file's items was found is still the file:
  // its root is `rootName` and holds no element at all (an empty file, read whole). Any other
  // such document (a server's or proxy's page, a file of another kind, elements this reader
  // does not know) is not the file and must not be read as an empty one.
  bool isEmptyDocument(const pv_xml_dom_helper& helper, pv_xml_element root, const char* rootName) const;
  // The read state of another object, taken over by a copy.
  void copyReadState(const pv_xml_config_file& other) { completeness_ = other.completeness_; }
  // The namespace, a blank and the schema file name.
  std::string schemaLocation(const std::string& schemaFileName) const;
  const char* defaultSchemaName() const { return defaultSchemaName_; }
  const char* defaultFileName() const { return defaultFileName_; }

  // Parses the file or the server's reply (buffer id: the default file name) with schema
  // validation into `helper`.
  bool parseSource(pv_xml_dom_helper& helper, Fetch fetch);
  // Whether a document of `entries` entries (the items of its lists) may be read: a reply of
  // the server holds at most the connection settings' entry bound, else 270 names the bound
  // and false is returned. A local file or a caller's text knows no entry bound.
  bool withinEntryBound(int64_t entries);
  // Builds the document, validates it (findings as 2049) and saves it; records
  // `failureCode` with the file name and writes nothing when any step fails.
  void saveValidated(const Builder& build, int failureCode);
  // "" when the built document validates, else the first problem; the object's list stays.
  // `defaultEmptySchema`: an empty schema file name stands for the default one.
  std::string validateBuilt(const Builder& build, bool defaultEmptySchema) const;

  std::string fileName_;
  std::string schemaFileName_;
  pv_connection_settings settings_;

 private:
  pv_read_completeness completeness_;
  bool parsedReply_ = false;  // the last document parsed was a reply of the server
  int replyLines_ = 0;        // and held this many lines
  const char* space_;
  const char* defaultFileName_;
  const char* defaultSchemaName_;
};

}  // namespace halvorn
