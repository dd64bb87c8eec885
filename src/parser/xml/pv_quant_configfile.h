#pragma once

#include <string>

#include "core/pv_connection_settings.h"
#include "xml/pv_quant_method.h"
#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_config_file.h"
#include "xml/pv_xml_element.h"
#include "xml/pv_xml_owned_list.h"

namespace halvorn {

class pv_xml_dom_helper;

// The search server's quantitation configuration file "quantitation.xml": a list of
// quantitation methods. Read from a local file or from the search server (a file name
// starting "http:" or "https:" in any case is the server's address), both validated
// against the schema, or from a text (the "quantitation" section of a results file, not
// validated); saved pretty-printed after validation, replacing the old file only when the
// document is valid. Failures go to the object's error list (5120 reading, 5121 saving,
// after the errors of the step that failed); nothing is thrown.
class pv_quant_configfile : public pv_xml_config_file {
 public:
  // The quantitation namespace, the target namespace of "quantitation_1.xsd".
  static const char* const kNamespace;

  pv_quant_configfile();
  // Stores the names (blanks of the schema name as "%20") and a copy of the settings (when
  // given), then reads the file.
  pv_quant_configfile(const char* fileName, const char* schemaFileName, const pv_connection_settings* settings);
  // A copy starts with an empty error list.
  pv_quant_configfile(const pv_quant_configfile& other);
  pv_quant_configfile& operator=(const pv_quant_configfile& other);
  ~pv_quant_configfile() override;

  void copyFrom(const pv_quant_configfile* other);
  void defaultValues();

  void read_file();
  void read_buffer(const char* text);
  void save_file();
  std::string save_buffer();
  // "" when the document of the methods is valid, else its first problem; the object's
  // error list is not touched.
  std::string validateDocument() const;

  int getNumberOfMethods() const { return methods_.count(); }
  const pv_quant_method* getMethodByNumber(int index) const { return methods_.get(index); }
  const pv_quant_method* getMethodByName(const char* name) const {
    return methods_.getByName(name, &pv_quant_method::getName);
  }
  void appendMethod(const pv_quant_method* method) { methods_.append(method); }
  bool updateMethodByNumber(int index, const pv_quant_method* method) { return methods_.update(index, method); }
  bool updateMethodByName(const char* name, const pv_quant_method* method) {
    return methods_.update(methods_.indexOfName(name, &pv_quant_method::getName), method);
  }
  bool deleteMethodByNumber(int index) { return methods_.remove(index); }
  bool deleteMethodByName(const char* name) {
    return methods_.remove(methods_.indexOfName(name, &pv_quant_method::getName));
  }
  void clearMethods() { methods_.clear(); }

 private:
  void readMethods(pv_xml_dom_helper& helper, const std::string& name);
  bool buildDocument(pv_xml_dom_helper& helper, const std::string& location) const;

  pv_xml_owned_list<pv_quant_method> methods_;
};

}  // namespace halvorn
