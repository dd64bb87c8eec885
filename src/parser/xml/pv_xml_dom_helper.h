#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/pv_open_config_file.h"
#include "xml/pv_xml_child_cursor.h"
#include "xml/pv_xml_element.h"
#include "xml/pv_xml_error_reporter.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMElement;
class DOMImplementation;
class DOMNode;
class InputSource;
XERCES_CPP_NAMESPACE_END

namespace halvorn {

class pv_errs;
class pv_xml_dom_parser;

// The parser library's one way to parse, walk, build, validate and save XML documents.
//
// A file-level class creates one helper per operation, bound to its error list, and asks
// isValid after every step: the helper never throws, every problem lands in the list (2049
// for the XML library's parse, writer and panic reports, 2050-2056 for the helper's own).
// Once any XML problem was reported, isValid stays false for the helper's life.
//
// A document is either parsed (then read through getRootElement and the child, field and
// text operations) or created (then filled and saved or validated); the two are held apart.
// Every parse replaces the parsed document and every create the created one, so handles and
// cursors on the earlier document become invalid.
//
// Safety: DOCTYPE declarations are refused (so no DTD and no external entity is ever read),
// and schemas come only from the local paths that the caller's schema location names; the
// document's own schema-location hint is never fetched. Names and texts are UTF-8.
class pv_xml_dom_helper {
 public:
  explicit pv_xml_dom_helper(pv_errs* errs);
  virtual ~pv_xml_dom_helper();
  pv_xml_dom_helper(const pv_xml_dom_helper&) = delete;
  pv_xml_dom_helper& operator=(const pv_xml_dom_helper&) = delete;

  bool isValid() const;
  // True when the XML library reported no problem (parse, validation, writer): isValid without
  // the helper's own findings (a missing child, a field in the wrong format).
  bool isDocumentValid() const { return platformReady_ && !reporter_.sawError(); }

  // Parsing; each returns isValid after the attempt. The schema location is the XML Schema
  // "schemaLocation" list of namespace and local schema path pairs.
  bool parseFile(const char* fileName, const char* schemaLocation);
  // The same for a file that is never larger than `mostBytes`: a larger one is refused unread.
  bool parseFile(const char* fileName, const char* schemaLocation, std::size_t mostBytes);
  bool parseFileNoLocation(const char* fileName);
  bool parseBuffer(const char* bufferId, const char* buffer, int length);
  bool parseBufferWithSchema(const char* bufferId, const char* schemaLocation, const char* buffer, int length);
  // parseFile for a file of many records: each element named `recordName` is handed to `take` as
  // soon as it ends, during the parse, and then taken out of the tree, so the read holds one
  // record at a time (and the file's bytes), not the whole tree. What `take` reads of a record is
  // worth keeping only when the whole parse succeeded (the return value).
  bool parseFileByRecords(const char* fileName, const char* schemaLocation, const char* recordName,
                          const std::function<void(pv_xml_element)>& take);

  // Building and writing.
  pv_xml_element createDocument(const char* rootName, const char* namespaceUri, const char* prefix,
                                const char* schemaLocation, const char* majorVersion, const char* minorVersion);
  pv_xml_element createDocumentNoNamespace(const char* rootName, const char* schemaLocation);
  pv_xml_element createDocumentWithDoctype(const char* rootName, const char* doctypeName, const char* systemId);
  // Writes the whole document into memory first; the file is replaced (through a temporary
  // file beside it) only when that succeeded and the helper is still valid.
  bool saveFile(const char* fileName, mode_t newFileMode = 0666);  // a new file gets the mode
  // The same under `rules` (pv_open_config_file.h): the security store's files.
  bool saveFile(const char* fileName, const pv_save_rules& rules);
  // Empty on success (the text in `text`), else the failure's text with `text` unchanged.
  std::string saveBuffer(std::string& text);
  bool printDocument();
  // Serialises the created document and parses it again with validation, within the bounds of
  // every read; the findings go to the error list as 2049 (2056 for a lack of memory), so that
  // isValid is false after any of them, a refusal by the read's bounds as well. Returns the
  // text of an exception of the XML library or of the refusal, else "".
  std::string validateDocument(const char* documentName, const char* schemaLocation);
  std::string validateDocumentToText(const char* documentName, const char* schemaLocation, std::string& text);

  // Reading the parsed document.
  pv_xml_element getRootElement();
  std::string getTagName(pv_xml_element element) const;
  std::vector<std::string> getAttributeNames(pv_xml_element element) const;

  // Child elements, matched by tag name as written (prefix included); an empty or null tag
  // name matches every element child. With a bound namespace, a tag name without a prefix
  // also matches a child of that namespace under any prefix (pv_xml_name_match); the same
  // holds for the child elements that fields are read from.
  void bindNamespace(const char* namespaceUri);
  // Whether the element answers to the tag name as a child would; false for a null handle.
  bool isNamed(pv_xml_element element, const char* tagName) const;
  int countChildElements(pv_xml_element parent, const char* tagName) const;
  bool hasChildElement(pv_xml_element parent, const char* tagName, int index) const;
  pv_xml_element getChildElement(pv_xml_element parent, const char* tagName, int index);
  pv_xml_element appendChildElement(pv_xml_element parent, const char* tagName);
  pv_xml_child_cursor getChildren(pv_xml_element parent, const char* tagName) const;
  void removeChild(xercesc::DOMNode* parent, xercesc::DOMNode*& child);

  // Fields: an attribute of that name, else the text of the first element child of that name.
  bool hasField(pv_xml_element element, const char* name) const;
  std::string getFieldString(pv_xml_element element, const char* name, bool required, const char* defaultValue);
  int32_t getFieldInt(pv_xml_element element, const char* name, bool required, int32_t defaultValue);
  int32_t getFieldLong(pv_xml_element element, const char* name, bool required, int32_t defaultValue);
  double getFieldDouble(pv_xml_element element, const char* name, bool required, double defaultValue);
  bool getFieldBool(pv_xml_element element, const char* name, bool required, bool defaultValue);
  void setField(pv_xml_element element, const char* name, const char* value, bool asAttribute);
  void setField(pv_xml_element element, const char* name, const std::string& value, bool asAttribute);
  void setFieldInt(pv_xml_element element, const char* name, int32_t value, bool asAttribute);
  void setFieldLong(pv_xml_element element, const char* name, int32_t value, bool asAttribute);
  void setFieldDouble(pv_xml_element element, const char* name, double value, bool asAttribute);
  void setFieldBool(pv_xml_element element, const char* name, bool value, bool asAttribute);

  // Element text.
  std::string getText(pv_xml_element element) const;
  void setText(pv_xml_element element, const char* text);
  // For a file that must give back every text as given: a text that is no UTF-8 (which
  // setText would write as U+FFFD) is reported as a writer problem and nothing is appended.
  void setExactText(pv_xml_element element, const std::string& text);
  int32_t getIntText(pv_xml_element element) const;
  int32_t getLongText(pv_xml_element element) const;
  float getFloatText(pv_xml_element element) const;
  bool getBoolText(pv_xml_element element) const;
  void setIntText(pv_xml_element element, int32_t value);
  void setLongText(pv_xml_element element, int32_t value);
  void setDoubleText(pv_xml_element element, double value);
  void setBoolText(pv_xml_element element, bool value);

 private:
  bool parse(const xercesc::InputSource& source, const char* schemaLocation, bool namespaces, bool always);
  // Parses `source` into a new parser, reporting every failure (a refusal by the read's bounds
  // with the document's name, the place and the bound passed); the failure's text, or "".
  std::string runParse(const xercesc::InputSource& source, const char* schemaLocation, bool namespaces, bool always);
  // Of the parse by records under way; null otherwise.
  const std::function<void(pv_xml_element)>* takeRecord_ = nullptr;
  std::string recordName_;
  bool parseWholeFile(const char* fileName, const char* schemaLocation, bool always, std::size_t mostBytes = 0);
  // Replaces the created document by what `build` creates; the root, or null on failure.
  pv_xml_element create(const std::function<void(xercesc::DOMImplementation*)>& build);
  bool parseMemory(const char* bufferId, const char* schemaLocation, const char* buffer, std::size_t length,
                   bool namespaces, bool always);
  // Serialises the created document into `text`; "" or the text of an exception.
  std::string serialise(std::string& text, bool& outOfMemory);
  void releaseCreated();
  bool findField(pv_xml_element element, const char* name, std::string& text) const;
  pv_xml_name_match nameMatch(const char* tagName) const;
  bool reportFailure(const std::string& failure, bool outOfMemory);
  // The index-th element child of `parent` that answers to `tagName`, or null. A look-up
  // resumes where an earlier one on the same parent and name stopped when its index is not
  // lower, so that a loop over the children by index walks them once, also while loops over
  // the children of those children run inside it.
  xercesc::DOMElement* nthChild(pv_xml_element parent, const char* tagName, int index) const;
  // Every change of the documents, of their children or of the bound namespace forgets where
  // the child look-ups stopped.
  void forgetChildPosition() const;

  // Where a look-up by index stopped; the few most recent ones are kept (one per loop of a
  // nest of loops), the oldest giving way.
  struct child_position {
    const xercesc::DOMNode* parent = nullptr;
    std::string tagName;
    int index = -1;
    xercesc::DOMNode* node = nullptr;
    unsigned long used = 0;
  };
  static constexpr int kKeptPositions = 4;

  pv_errs* errs_;
  pv_xml_error_reporter reporter_;
  bool platformReady_ = false;
  std::u16string boundNamespace_;
  std::unique_ptr<pv_xml_dom_parser> parser_;
  xercesc::DOMDocument* created_ = nullptr;
  mutable child_position positions_[kKeptPositions];
  mutable unsigned long lookUps_ = 0;
};

}  // namespace halvorn
