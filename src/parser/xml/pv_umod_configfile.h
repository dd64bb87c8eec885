#pragma once

#include <string>
#include <vector>

#include "core/pv_connection_settings.h"
#include "xml/pv_umod_aminoacid.h"
#include "xml/pv_umod_element.h"
#include "xml/pv_umod_modbrick.h"
#include "xml/pv_umod_modification.h"
#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_config_file.h"
#include "xml/pv_xml_element.h"
#include "xml/pv_xml_owned_list.h"

namespace halvorn {

class pv_xml_dom_helper;

// The search server's Unimod configuration file "unimod_2.xml": elements, modifications,
// amino acids and modification bricks. Read from a local file or from the search server
// (a file name starting "http:" or "https:" in any case is the server's address), both
// validated against the schema, or from a text (the "unimod" section of a results file,
// not validated); saved pretty-printed after validation, replacing the old file only when
// the document is valid. Failures go to the object's error list (5376 reading, 5377
// saving, after the errors of the step that failed); nothing is thrown. Once an error of
// severity 1 is in the list, reads and saves fail at their first check until the list is cleared.
class pv_umod_configfile : public pv_xml_config_file {
 public:
  // The Unimod 2 namespace, the target namespace of "unimod_2.xsd".
  static const char* const kNamespace;

  pv_umod_configfile();
  // Stores the names (blanks of the schema name as "%20") and a copy of the settings (when
  // given), then reads the file.
  pv_umod_configfile(const char* fileName, const char* schemaFileName, const pv_connection_settings* settings);
  // A copy starts with an empty error list.
  pv_umod_configfile(const pv_umod_configfile& other);
  // Copies the entries, names and settings; the own error list stays.
  pv_umod_configfile& operator=(const pv_umod_configfile& other);
  ~pv_umod_configfile() override;

  void copyFrom(const pv_umod_configfile* other);
  virtual void defaultValues();

  void read_file();
  void read_buffer(const char* text);
  void save_file();
  std::string save_buffer();
  // "" when a document of the entries is valid, else its first problem; the object's error
  // list is not touched.
  std::string validateDocument() const;

  PV_XML_ENTRY_LIST_ACCESSORS(Element, Elements, pv_umod_element, elements_)
  PV_XML_ENTRY_LIST_ACCESSORS(Modification, Modifications, pv_umod_modification, modifications_)
  PV_XML_ENTRY_LIST_ACCESSORS(AminoAcid, AminoAcids, pv_umod_aminoacid, aminoAcids_)
  PV_XML_ENTRY_LIST_ACCESSORS(ModBrick, ModBricks, pv_umod_modbrick, modBricks_)

  // Index of the first modification titled `name` ignoring case; -1 (also for null or "").
  int findModification(const char* name) const;
  // Every modification's modifications-file names for `flags`, sorted ignoring case.
  std::vector<std::string> getModFileList(unsigned flags) const;
  // Index of the modification that yields this modifications-file name ("Phospho (ST)"), or -1.
  int findModFileName(const char* name) const;
  // Recomputes the masses of amino acids, bricks and every composition of the
  // modifications from the element table (titles matched exactly; the last of equal titles
  // counts; an unknown symbol counts 0). Have flags and elements stay as they are.
  void updateMasses();

 private:
  bool readContainers(pv_xml_dom_helper& helper, pv_xml_element root, bool allRequired);
  bool buildDocument(pv_xml_dom_helper& helper, const std::string& location, bool allContainers) const;

  pv_xml_owned_list<pv_umod_element> elements_;
  pv_xml_owned_list<pv_umod_modification> modifications_;
  pv_xml_owned_list<pv_umod_aminoacid> aminoAcids_;
  pv_xml_owned_list<pv_umod_modbrick> modBricks_;
};

}  // namespace halvorn
