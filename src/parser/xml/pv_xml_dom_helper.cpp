/*
 * Reads, builds, validates and writes XML documents on top of the Xerces-C DOM. A parse leaves its
 * document in parser_, a create call leaves one in created_: getRootElement starts from the first,
 * while saving, printing and validating turn the second into text. Parsing, building and writing
 * run inside attempt, which turns exceptions into text, and reporter_ collects the failures, so
 * isValid can judge a whole series of calls at its end. Lookups of the nth child keep their last
 * places in positions_, which must be forgotten before nodes are released or the bound namespace
 * changes.
 */
#include "xml/pv_xml_dom_helper.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "core/pv_errs.h"
#include "core/pv_open_config_file.h"
#include "core/pv_regular_file.h"
#include "xml/pv_xml_dom_parser.h"
#include "xml/pv_xml_platform.h"
#include "xml/pv_xml_root_tag.h"
#include "xml/pv_xml_text.h"

namespace halvorn {

namespace {

using pv_xml_text::toUtf16;
using pv_xml_text::toUtf8;

// The DOM accepts a name that starts with "xmlns:" only together with this namespace;
// setAttributeNS throws a namespace error for any other.
const XMLCh kXmlnsNamespace[] = u"http://www.w3.org/2000/xmlns/";
const XMLCh kXsiNamespace[] = u"http://www.w3.org/2001/XMLSchema-instance";

// Runs `work`, turning every exception into its text: "" when nothing was thrown. A refused
// DOCTYPE or nesting was reported already and gives "" as well.
template <class Work>
std::string attempt(Work&& work, bool& outOfMemory) {
  outOfMemory = false;
  try {
    work();
    return std::string();
  } catch (const pv_xml_dom_parser::input_refused&) {
    return std::string();
  } catch (const xercesc::OutOfMemoryException& e) {
    // Only this exception sets the flag. runParse needs it to tell a bound of the parser from a
    // real lack of memory, and reportFailure to choose the kind of report.
    outOfMemory = true;
    return toUtf8(e.getMessage());
  } catch (const xercesc::XMLException& e) {
    return toUtf8(e.getMessage());
  } catch (const xercesc::DOMException& e) {
    return e.getMessage() != nullptr ? toUtf8(e.getMessage()) : std::string("DOM exception");
  } catch (const pv_xml_panic& panic) {
    return panic.reason != nullptr ? panic.reason : "panic";
  } catch (...) {
    return "unknown error";
  }
}

bool emptyText(const char* text) { return text == nullptr || *text == '\0'; }

using Refusal = xmlu::BoundedMemoryManager::Refusal;

}  // namespace

// A platform that does not start is reported, not thrown. The object stays usable in form:
// parsing, creating and serialising test platformReady_ first, and isValid stays false.
pv_xml_dom_helper::pv_xml_dom_helper(pv_errs* errs) : errs_(errs), reporter_(errs) {
  std::string failure;
  platformReady_ = pv_xml_platform::initialize(&failure);
  if (!platformReady_) reporter_.report(failure);
}

// The parser was given reporter_, so it is dropped here, while that member still exists. The
// created document belongs to this object and has to be released by hand.
pv_xml_dom_helper::~pv_xml_dom_helper() {
  parser_.reset();
  releaseCreated();
}

// Looks at the shared error list too, so an entry that somebody else put into errs_ can make the
// helper invalid. Without a list only the platform and the reporter count.
bool pv_xml_dom_helper::isValid() const {
  return platformReady_ && !reporter_.sawError() && (errs_ == nullptr || errs_->isValid());
}

// An empty text means success. The result says whether there was a failure, so that callers can
// report and leave in one condition.
bool pv_xml_dom_helper::reportFailure(const std::string& failure, bool outOfMemory) {
  if (failure.empty()) return false;
  if (outOfMemory) {
    reporter_.reportOutOfMemory(failure);
  } else {
    reporter_.report(failure);
  }
  return true;
}

// Kept positions may point into the document, so they go before its nodes do. created_ becomes
// null even when the release throws, which keeps a second release from happening.
void pv_xml_dom_helper::releaseCreated() {
  forgetChildPosition();
  if (created_ == nullptr) return;
  bool outOfMemory = false;
  attempt([&] { created_->release(); }, outOfMemory);
  created_ = nullptr;
}

// ---- parsing ----

std::string pv_xml_dom_helper::runParse(const xercesc::InputSource& source, const char* schemaLocation,
                                        bool namespaces, bool always) {
  // The kept positions may point into the old parser's document, so they are dropped before the
  // parser is.
  forgetChildPosition();
  parser_.reset();
  bool outOfMemory = false;
  std::string failure = attempt(
      [&] {
        parser_.reset(new pv_xml_dom_parser(reporter_, schemaLocation == nullptr ? "" : schemaLocation,
                                            namespaces, always));
        if (takeRecord_ != nullptr) {
          // Made here, so the record name is matched under the namespace bound when the parse
          // starts. The hook holds its own copy of the match, but only a reference to the caller's
          // function, which has to live until the parse ends.
          const pv_xml_name_match match = nameMatch(recordName_.c_str());
          const std::function<void(pv_xml_element)>& take = *takeRecord_;
          parser_->setRecordHook([match](const xercesc::DOMNode* node) { return match.matches(node); },
                                 [this, &take](xercesc::DOMElement* record) {
                                   // The records' nodes are released and their memory reused:
                                   // no kept position may point at one.
                                   forgetChildPosition();
                                   take(pv_xml_element(record));
                                   forgetChildPosition();
                                 });
        }
        parser_->parseCounted(source);
      },
      outOfMemory);
  // parser_ is null here when its constructor threw, and then there is no refusal to ask for.
  const Refusal refusal = parser_ == nullptr ? Refusal::None : parser_->refusal();
  if (outOfMemory && refusal != Refusal::None) {
    // The parser's bounds ended the parse: a document they refuse, not a lack of memory. The
    // report names the document, where the parse stopped and the bound it passed.
    const xmlu::BoundedMemoryManager& memory = parser_->memory();
    failure = toUtf8(source.getSystemId()) + ": line " + std::to_string(memory.refusedLine()) + ", col " +
              std::to_string(memory.refusedColumn()) + " - " + memory.what(pv_xml_dom_parser::kMaxValueCharacters);
    reporter_.report(failure);
  } else {
    reportFailure(failure, outOfMemory);
  }
  return failure;
}

bool pv_xml_dom_helper::parse(const xercesc::InputSource& source, const char* schemaLocation, bool namespaces,
                              bool always) {
  // The previous document is dropped here as well, so that getRootElement cannot hand out the root
  // of an earlier parse after this failed one.
  if (!platformReady_) {
    forgetChildPosition();
    parser_.reset();
    return false;
  }
  runParse(source, schemaLocation, namespaces, always);
  // The text from runParse cannot serve as the verdict: it is empty for a refused DOCTYPE and for
  // findings that went to the reporter without an exception. isValid sees those too.
  return isValid();
}

bool pv_xml_dom_helper::parseMemory(const char* bufferId, const char* schemaLocation, const char* buffer,
                                    std::size_t length, bool namespaces, bool always) {
  const std::u16string id = toUtf16(bufferId);
  static const char kNothing[1] = {0};
  // A null buffer is read as zero bytes from kNothing, whatever length was given. The last
  // argument, false, leaves the ownership of the bytes with the caller.
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(buffer == nullptr ? kNothing : buffer),
                                    buffer == nullptr ? 0 : length, id.c_str(), false);
  // The caller's buffer outlives the parse: the parser reads it in place, without a copy.
  source.setCopyBufToStream(false);
  return parse(source, schemaLocation, namespaces, always);
}

namespace {

// Largest XML file read; the library's files are a few megabytes.
const std::size_t kMaxFileBytes = 256 * 1024 * 1024;

// The whole file, read by the library itself so that its name is taken as UTF-8; "" or
// why it cannot be read. Only a regular file is read (a named pipe would block for good).
std::string readWholeFile(const char* fileName, std::string& bytes, std::size_t mostBytes) {
  bool notRegular = false;
  if (readRegularFile(fileName == nullptr ? "" : fileName, bytes, mostBytes, &notRegular)) return std::string();
  // Asked before errno, because the kind of the file is the more exact reason. errno is looked at
  // with no other call in between that could change it.
  if (notRegular) return "not a regular file (a named pipe, a device or a folder)";
  return errno == EFBIG ? "the file is too large" : "cannot open or read the file";
}

}  // namespace

bool pv_xml_dom_helper::parseWholeFile(const char* fileName, const char* schemaLocation, bool always,
                                       std::size_t mostBytes) {
  std::string bytes;
  const std::string failure =
      readWholeFile(fileName, bytes, mostBytes == 0 ? kMaxFileBytes : std::min(mostBytes, kMaxFileBytes));
  if (!failure.empty()) {
    forgetChildPosition();
    parser_.reset();
    reporter_.report(std::string(fileName == nullptr ? "" : fileName) + ": line 0, col 0 - " + failure);
    return false;
  }
  // The bytes are a local of this method and are read in place, which holds because the parse has
  // ended when parseMemory returns.
  return parseMemory(fileName, schemaLocation, bytes.data(), bytes.size(), true, always);
}

bool pv_xml_dom_helper::parseFile(const char* fileName, const char* schemaLocation) {
  return parseWholeFile(fileName, schemaLocation, true);
}

// Hands each element named recordName to `take` during the parse. `take` must not keep the element
// after it returns, since the nodes are released and their memory is used again.
bool pv_xml_dom_helper::parseFileByRecords(const char* fileName, const char* schemaLocation, const char* recordName,
                                           const std::function<void(pv_xml_element)>& take) {
  takeRecord_ = &take;
  recordName_ = recordName == nullptr ? "" : recordName;
  const bool parsed = parseWholeFile(fileName, schemaLocation, true);
  // The pointer leads to the caller's function object. Left set, it would make the next parse,
  // such as the one in validateDocument, call a function that may be gone.
  takeRecord_ = nullptr;
  return parsed;
}

bool pv_xml_dom_helper::parseFile(const char* fileName, const char* schemaLocation, std::size_t mostBytes) {
  return parseWholeFile(fileName, schemaLocation, true, mostBytes);
}

bool pv_xml_dom_helper::parseFileNoLocation(const char* fileName) { return parseWholeFile(fileName, nullptr, false); }

// Parses without a schema and without namespaces. A negative length counts as 0; cast directly, -1
// would become the largest size there is.
bool pv_xml_dom_helper::parseBuffer(const char* bufferId, const char* buffer, int length) {
  return parseMemory(bufferId, nullptr, buffer, length < 0 ? 0 : static_cast<std::size_t>(length), false, false);
}

bool pv_xml_dom_helper::parseBufferWithSchema(const char* bufferId, const char* schemaLocation,
                                              const char* buffer, int length) {
  return parseMemory(bufferId, schemaLocation, buffer, length < 0 ? 0 : static_cast<std::size_t>(length), true,
                     true);
}

// ---- building ----

pv_xml_element pv_xml_dom_helper::create(const std::function<void(xercesc::DOMImplementation*)>& build) {
  // Only one created document exists at a time, so elements taken from the previous one are dead
  // after this call.
  releaseCreated();
  if (!platformReady_) return pv_xml_element();
  bool outOfMemory = false;
  const std::string failure =
      attempt([&] { build(xercesc::DOMImplementationRegistry::getDOMImplementation(u"Core")); }, outOfMemory);
  // A build that throws halfway gives a null element although created_ may already be set. That
  // document stays owned here until the next create call or the destructor releases it.
  if (reportFailure(failure, outOfMemory) || created_ == nullptr) return pv_xml_element();
  return pv_xml_element(created_->getDocumentElement());
}

pv_xml_element pv_xml_dom_helper::createDocument(const char* rootName, const char* namespaceUri,
                                                 const char* prefix, const char* schemaLocation,
                                                 const char* majorVersion, const char* minorVersion) {
  return create([&](xercesc::DOMImplementation* core) {
    // With prefix "p" and root "mods" the root is named "p:mods" and declared through "xmlns:p".
    // Without a prefix the root has no namespace in the tree, and a plain "xmlns" attribute
    // carries the URI into the written text.
    const bool prefixed = !emptyText(prefix);
    const std::string qualified = prefixed ? std::string(prefix) + ":" + rootName : std::string(rootName);
    const std::u16string uri = toUtf16(namespaceUri);
    created_ = core->createDocument(prefixed ? uri.c_str() : nullptr, toUtf16(qualified).c_str(), nullptr);
    xercesc::DOMElement* root = created_->getDocumentElement();
    root->setAttributeNS(kXmlnsNamespace, u"xmlns:xsi", kXsiNamespace);
    root->setAttributeNS(kXsiNamespace, u"xsi:schemaLocation", toUtf16(schemaLocation).c_str());
    if (prefixed) {
      root->setAttributeNS(kXmlnsNamespace, toUtf16(std::string("xmlns:") + prefix).c_str(), uri.c_str());
    } else {
      root->setAttribute(u"xmlns", uri.c_str());
    }
    root->setAttribute(u"majorVersion", toUtf16(majorVersion).c_str());
    root->setAttribute(u"minorVersion", toUtf16(minorVersion).c_str());
  });
}

pv_xml_element pv_xml_dom_helper::createDocumentNoNamespace(const char* rootName, const char* schemaLocation) {
  return create([&](xercesc::DOMImplementation* core) {
    created_ = core->createDocument(nullptr, toUtf16(rootName).c_str(), nullptr);
    // Without a schema location the root stays bare: no xsi declaration is added that nothing
    // would use.
    if (emptyText(schemaLocation)) return;
    xercesc::DOMElement* root = created_->getDocumentElement();
    root->setAttributeNS(kXmlnsNamespace, u"xmlns:xsi", kXsiNamespace);
    root->setAttributeNS(kXsiNamespace, u"xsi:noNamespaceSchemaLocation", toUtf16(schemaLocation).c_str());
  });
}

pv_xml_element pv_xml_dom_helper::createDocumentWithDoctype(const char* rootName, const char* doctypeName,
                                                            const char* systemId) {
  return create([&](xercesc::DOMImplementation* core) {
    xercesc::DOMDocumentType* doctype = nullptr;
    // The doctype has to exist before the document, since createDocument takes it as an argument.
    // Without a doctype name it stays null, which gives a document without a DOCTYPE.
    if (!emptyText(doctypeName)) {
      doctype = core->createDocumentType(toUtf16(doctypeName).c_str(), nullptr, toUtf16(systemId).c_str());
    }
    created_ = core->createDocument(nullptr, toUtf16(rootName).c_str(), doctype);
  });
}

// ---- writing ----

std::string pv_xml_dom_helper::serialise(std::string& text, bool& outOfMemory) {
  // Failures are returned here and not reported, because saveBuffer hands them to its caller while
  // the other callers report them. `text` is set only on success.
  outOfMemory = false;
  if (!platformReady_) return "the XML library is not initialised";
  if (created_ == nullptr) return "no document was created";
  xercesc::MemBufFormatTarget memory(1023);
  // Both pointers live outside the work and start as null, so that they can be released below
  // whether or not the writing threw.
  xercesc::DOMLSSerializer* writer = nullptr;
  xercesc::DOMLSOutput* output = nullptr;
  const std::string failure = attempt(
      [&] {
        xercesc::DOMImplementation* ls = xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS");
        writer = ls->createLSSerializer();
        writer->setNewLine(u"\r\n");
        xercesc::DOMConfiguration* config = writer->getDomConfig();
        // Problems met while writing go to reporter_ and need not throw, so an empty return value
        // alone does not prove success; saveFile and printDocument ask isValid as well.
        config->setParameter(xercesc::XMLUni::fgDOMErrorHandler, static_cast<xercesc::DOMErrorHandler*>(&reporter_));
        // Setting a parameter that the writer does not support throws, which would end the whole
        // save, so these two are asked for first.
        if (config->canSetParameter(xercesc::XMLUni::fgDOMWRTDiscardDefaultContent, false)) {
          config->setParameter(xercesc::XMLUni::fgDOMWRTDiscardDefaultContent, false);
        }
        if (config->canSetParameter(xercesc::XMLUni::fgDOMWRTFormatPrettyPrint, true)) {
          config->setParameter(xercesc::XMLUni::fgDOMWRTFormatPrettyPrint, true);
        }
        output = ls->createLSOutput();
        output->setEncoding(u"UTF-8");
        output->setByteStream(&memory);
        writer->write(created_, output);
      },
      outOfMemory);
  if (output != nullptr) output->release();
  if (writer != nullptr) writer->release();
  if (!failure.empty()) return failure;
  // The buffer is copied with its length, since `memory` ends with this method.
  text = orderRootAttributes(std::string(reinterpret_cast<const char*>(memory.getRawBuffer()), memory.getLen()));
  return std::string();
}

bool pv_xml_dom_helper::saveFile(const char* fileName, mode_t newFileMode) {
  pv_save_rules rules;
  rules.newFileMode = newFileMode;
  return saveFile(fileName, rules);
}

bool pv_xml_dom_helper::saveFile(const char* fileName, const pv_save_rules& rules) {
  std::string text;
  bool outOfMemory = false;
  reportFailure(serialise(text, outOfMemory), outOfMemory);
  // Any error since the helper was made stops the save, not only one from the serialising, because
  // isValid covers the reporter and the shared list.
  if (!isValid()) return false;

  // The file is opened only now, when the whole text is there: a failure before this point
  // leaves the old file as it was.
  const std::string name = fileName == nullptr ? "" : fileName;
  // A limit of 0 means none. The limit itself still fits: with 1000, a text of 1000 bytes is
  // written and one of 1001 is refused before the file is opened.
  if (rules.mostBytes != 0 && text.size() > rules.mostBytes) {
    reporter_.report(name + ": cannot be written: the file would be larger than its reader takes (" +
                     std::to_string(rules.mostBytes) + " bytes)");
    return false;
  }
  FILE* file = openConfigFile(name.c_str(), "w", errs_, rules);
  if (file == nullptr) {
    reporter_.report(name + ": cannot be written");
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose stands first in the condition, so that the file is closed after a short write too. Its
  // own failure counts, since buffered bytes may be written only at the close.
  if (std::fclose(file) != 0 || !written) reporter_.report(name + ": cannot be written");
  return isValid();
}

// Returns the failure instead of reporting it. The swap comes last, so the caller's text keeps its
// old content when serialising fails.
std::string pv_xml_dom_helper::saveBuffer(std::string& text) {
  std::string serialised;
  bool outOfMemory = false;
  const std::string failure = serialise(serialised, outOfMemory);
  if (!failure.empty()) return failure;
  text.swap(serialised);
  return std::string();
}

bool pv_xml_dom_helper::printDocument() {
  std::string text;
  bool outOfMemory = false;
  reportFailure(serialise(text, outOfMemory), outOfMemory);
  if (!isValid()) return false;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return isValid();
}

// Same check for callers that do not need the serialised text.
std::string pv_xml_dom_helper::validateDocument(const char* documentName, const char* schemaLocation) {
  std::string ignored;
  return validateDocumentToText(documentName, schemaLocation, ignored);
}

// Validates what would be written, not the tree: the created document is serialised and that text
// is parsed against the schema. The parse replaces parser_, so getRootElement then returns the
// root of the parsed text, while created_ remains the document that saveFile writes. Findings that
// did not throw are missing from the returned text; isValid shows them.
std::string pv_xml_dom_helper::validateDocumentToText(const char* documentName, const char* schemaLocation,
                                                      std::string& text) {
  std::string serialised;
  bool outOfMemory = false;
  const std::string failure = serialise(serialised, outOfMemory);
  if (reportFailure(failure, outOfMemory)) return failure;
  text = serialised;
  const std::u16string id = toUtf16(documentName);
  // The source reads the caller's string in place, so `text` must stay unchanged until the parse
  // is over.
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), id.c_str(), false);
  source.setCopyBufToStream(false);
  // Every failure of the validating parse, a refusal by the reader's bounds as well, is
  // reported: the helper is no longer valid, so no save goes on with the document.
  return runParse(source, schemaLocation, true, false);
}

// ---- reading ----

pv_xml_element pv_xml_dom_helper::getRootElement() {
  // Knows the parsed document only. The root of a built one is what the create methods return.
  xercesc::DOMDocument* document = parser_ == nullptr ? nullptr : parser_->getDocument();
  xercesc::DOMElement* root = document == nullptr ? nullptr : document->getDocumentElement();
  if (root == nullptr) {
    if (errs_ != nullptr) errs_->setError(2050);
    return pv_xml_element();
  }
  return pv_xml_element(root);
}

std::string pv_xml_dom_helper::getTagName(pv_xml_element element) const {
  return element.isNull() ? std::string() : toUtf8(element.get()->getTagName());
}

std::vector<std::string> pv_xml_dom_helper::getAttributeNames(pv_xml_element element) const {
  std::vector<std::string> names;
  if (element.isNull()) return names;
  const xercesc::DOMNamedNodeMap* attributes = element.get()->getAttributes();
  const XMLSize_t count = attributes == nullptr ? 0 : attributes->getLength();
  // The names are as written, prefix included. The DOM promises no order for this map, so callers
  // should not rely on one.
  for (XMLSize_t i = 0; i < count; ++i) names.push_back(toUtf8(attributes->item(i)->getNodeName()));
  return names;
}

// ---- children ----

void pv_xml_dom_helper::bindNamespace(const char* namespaceUri) {
  // A kept position is stored under its parent and tag name but not the namespace. Left in place,
  // it would answer a lookup under the new namespace with a node that matched the old one.
  forgetChildPosition();
  boundNamespace_ = emptyText(namespaceUri) ? std::u16string() : toUtf16(namespaceUri);
}

pv_xml_name_match pv_xml_dom_helper::nameMatch(const char* tagName) const {
  return pv_xml_name_match(tagName == nullptr ? "" : tagName, boundNamespace_);
}

bool pv_xml_dom_helper::isNamed(pv_xml_element element, const char* tagName) const {
  return !element.isNull() && nameMatch(tagName).matches(element.get());
}

pv_xml_child_cursor pv_xml_dom_helper::getChildren(pv_xml_element parent, const char* tagName) const {
  // A cursor made this way has no nodes and is at its end at once, so a loop over a null parent
  // does nothing.
  if (parent.isNull()) return pv_xml_child_cursor();
  return pv_xml_child_cursor(parent.get()->getChildNodes(), nameMatch(tagName));
}

int pv_xml_dom_helper::countChildElements(pv_xml_element parent, const char* tagName) const {
  // -1 tells a null parent from one without matching children, which gives 0. A caller that tests
  // for 0, to find an empty root, is therefore not misled by a null element.
  if (parent.isNull()) return -1;
  const pv_xml_name_match match = nameMatch(tagName);
  int count = 0;
  for (const xercesc::DOMNode* node = parent.get()->getFirstChild(); node != nullptr; node = node->getNextSibling()) {
    if (node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE && match.matches(node)) ++count;
  }
  return count;
}

// To be called before anything that releases nodes, changes the children or rebinds the namespace.
// The next lookup then starts at the first child again.
void pv_xml_dom_helper::forgetChildPosition() const {
  for (child_position& position : positions_) position = child_position();
}

xercesc::DOMElement* pv_xml_dom_helper::nthChild(pv_xml_element parent, const char* tagName, int index) const {
  // Finds the child that has `index` among those answering to the name, counted from 0. The place
  // found is kept, so a loop over rising indexes goes on from there instead of counting from the
  // start each time.
  if (parent.isNull() || index < 0) return nullptr;
  const std::string name = tagName == nullptr ? "" : tagName;
  const pv_xml_name_match match = nameMatch(tagName);
  xercesc::DOMNode* node = parent.get()->getFirstChild();
  int seen = 0;  // the index that `node` has when it answers to the name
  child_position* kept = &positions_[0];
  // Takes the slot that already serves this parent and name, else the one with the lowest `used`,
  // which is the one stored longest ago. Loops over several lists at once thus keep their own
  // places.
  for (child_position& position : positions_) {
    if (position.parent == parent.get() && position.tagName == name) {
      kept = &position;
      break;
    }
    if (position.used < kept->used) kept = &position;
  }
  // The walk goes forward only. With index 4 kept, a request for 5 starts at that node with seen
  // at 4, while a request for 2 starts at the first child with seen at 0. The parent is compared
  // again because a node can be moved in the tree.
  if (kept->parent == parent.get() && kept->tagName == name && kept->node != nullptr && kept->index <= index &&
      kept->node->getParentNode() == parent.get()) {
    node = kept->node;
    seen = kept->index;
  }
  for (; node != nullptr; node = node->getNextSibling()) {
    if (node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE || !match.matches(node)) continue;
    if (seen == index) {
      // A first child is found from the start as fast: only later ones are worth keeping.
      if (index > 0) *kept = child_position{parent.get(), name, index, node, ++lookUps_};
      return static_cast<xercesc::DOMElement*>(node);
    }
    ++seen;
  }
  return nullptr;
}

bool pv_xml_dom_helper::hasChildElement(pv_xml_element parent, const char* tagName, int index) const {
  return nthChild(parent, tagName, index) != nullptr;
}

// A missing child is recorded as 2055, a null parent is not. hasChildElement asks the same
// question without recording anything.
pv_xml_element pv_xml_dom_helper::getChildElement(pv_xml_element parent, const char* tagName, int index) {
  if (parent.isNull()) return pv_xml_element();
  xercesc::DOMElement* child = nthChild(parent, tagName, index);
  if (child != nullptr) return pv_xml_element(child);
  if (errs_ != nullptr) errs_->setError(2055, tagName == nullptr ? "" : tagName);
  return pv_xml_element();
}

pv_xml_element pv_xml_dom_helper::appendChildElement(pv_xml_element parent, const char* tagName) {
  if (parent.isNull()) return pv_xml_element();
  forgetChildPosition();
  xercesc::DOMElement* child = nullptr;
  bool outOfMemory = false;
  const std::string failure = attempt(
      [&] {
        // An element name that XML does not allow makes createElement throw. The failure is then
        // reported, the caller gets a null element and the parent stays unchanged.
        child = parent.get()->getOwnerDocument()->createElement(toUtf16(tagName).c_str());
        parent.get()->appendChild(child);
      },
      outOfMemory);
  if (reportFailure(failure, outOfMemory)) return pv_xml_element();
  return pv_xml_element(child);
}

void pv_xml_dom_helper::removeChild(xercesc::DOMNode* parent, xercesc::DOMNode*& child) {
  if (parent == nullptr || child == nullptr) return;
  forgetChildPosition();
  bool outOfMemory = false;
  // removeChild only detaches the node; the release frees it with all that is below it. Other
  // elements that still point into that subtree must not be used afterwards.
  reportFailure(attempt([&] { parent->removeChild(child)->release(); }, outOfMemory), outOfMemory);
  // Cleared through the reference, after a failure too, so that the caller is not left with a
  // pointer to a released node.
  child = nullptr;
}

// ---- fields ----

bool pv_xml_dom_helper::findField(pv_xml_element element, const char* name, std::string& text) const {
  if (element.isNull() || emptyText(name)) return false;  // no attribute or element has an empty name
  const std::u16string wide = toUtf16(name);
  // An attribute wins over a child element of the same name, and is looked up by its written name
  // without the bound namespace. The node is asked for, not the value, because the value alone
  // would not tell an empty attribute from a missing one.
  const xercesc::DOMAttr* attribute = element.get()->getAttributeNode(wide.c_str());
  if (attribute != nullptr) {
    text = toUtf8(attribute->getValue());
    return true;
  }
  const pv_xml_name_match match = nameMatch(name);
  for (xercesc::DOMNode* node = element.get()->getFirstChild(); node != nullptr; node = node->getNextSibling()) {
    if (node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE || !match.matches(node)) continue;
    // The first matching child decides and later ones are not looked at. Its text includes that of
    // elements nested in it.
    text = toUtf8(node->getTextContent());
    return true;
  }
  return false;
}

bool pv_xml_dom_helper::hasField(pv_xml_element element, const char* name) const {
  std::string ignored;
  return findField(element, name, ignored);
}

std::string pv_xml_dom_helper::getFieldString(pv_xml_element element, const char* name, bool required,
                                              const char* defaultValue) {
  std::string text;
  // A field that is present but empty returns "", not the default: the default is for a missing
  // field only.
  if (findField(element, name, text)) return text;
  if (required && errs_ != nullptr) errs_->setError(2052, name);
  return defaultValue == nullptr ? std::string() : std::string(defaultValue);
}

namespace {

// Reads a present field with `scan`; records 2053 when it cannot, 2052 when a required one is missing.
template <class T, class Scan>
T readField(bool found, const std::string& text, const char* name, bool required, T defaultValue, pv_errs* errs,
            Scan scan) {
  if (!found) {
    if (required && errs != nullptr) errs->setError(2052, name);
    return defaultValue;
  }
  // `scan` works on a separate value, so that the untouched default is returned after a failure,
  // whatever the scan left in it.
  T value = defaultValue;
  if (scan(text, value)) return value;
  if (errs != nullptr) errs->setError(2053, name, text.c_str());
  return defaultValue;
}

}  // namespace

int32_t pv_xml_dom_helper::getFieldInt(pv_xml_element element, const char* name, bool required,
                                       int32_t defaultValue) {
  std::string text;
  const bool found = findField(element, name, text);
  // A number beyond 32 bits is a field in the wrong format, not the nearest bound.
  return readField(found, text, name, required, defaultValue, errs_, pv_xml_text::extractInt);
}

int32_t pv_xml_dom_helper::getFieldLong(pv_xml_element element, const char* name, bool required,
                                        int32_t defaultValue) {
  std::string text;
  const bool found = findField(element, name, text);
  return readField(found, text, name, required, defaultValue, errs_, pv_xml_text::extractInt);
}

double pv_xml_dom_helper::getFieldDouble(pv_xml_element element, const char* name, bool required,
                                         double defaultValue) {
  std::string text;
  const bool found = findField(element, name, text);
  // NaN, an infinity or a number too large for a double is a field in the wrong format.
  return readField(found, text, name, required, defaultValue, errs_, pv_xml_text::scanFiniteDouble);
}

bool pv_xml_dom_helper::getFieldBool(pv_xml_element element, const char* name, bool required, bool defaultValue) {
  std::string text;
  const bool found = findField(element, name, text);
  // The default travels as 1 or 0 through the number reader. Any number but 0 is true, so 2 reads
  // as true; setFieldBool writes "1" and "0" to match.
  int32_t number = defaultValue ? 1 : 0;
  number = readField(found, text, name, required, number, errs_, pv_xml_text::scanInt);
  return number != 0;
}

void pv_xml_dom_helper::setField(pv_xml_element element, const char* name, const char* value, bool asAttribute) {
  if (element.isNull()) return;
  forgetChildPosition();
  bool outOfMemory = false;
  const std::string failure = attempt(
      [&] {
        // Setting an attribute again replaces its value, while the element form adds another child
        // at each call. After two calls with "a" and "b" there are two children, and findField
        // reads "a".
        if (asAttribute) {
          element.get()->setAttribute(toUtf16(name).c_str(), toUtf16(value).c_str());
          return;
        }
        xercesc::DOMDocument* document = element.get()->getOwnerDocument();
        xercesc::DOMElement* child = document->createElement(toUtf16(name).c_str());
        child->appendChild(document->createTextNode(toUtf16(value).c_str()));
        // The child joins the tree only when its text is in place, so a failure before this step
        // leaves the element as it was.
        element.get()->appendChild(child);
      },
      outOfMemory);
  reportFailure(failure, outOfMemory);
}

void pv_xml_dom_helper::setField(pv_xml_element element, const char* name, const std::string& value,
                                 bool asAttribute) {
  setField(element, name, value.c_str(), asAttribute);
}

void pv_xml_dom_helper::setFieldInt(pv_xml_element element, const char* name, int32_t value, bool asAttribute) {
  setField(element, name, pv_xml_text::formatInt(value), asAttribute);
}

void pv_xml_dom_helper::setFieldLong(pv_xml_element element, const char* name, int32_t value, bool asAttribute) {
  setField(element, name, pv_xml_text::formatInt(value), asAttribute);
}

// Seven decimals are asked for, one more than the plain "%f" of setDoubleText gives; smaller
// digits are rounded away.
void pv_xml_dom_helper::setFieldDouble(pv_xml_element element, const char* name, double value, bool asAttribute) {
  setField(element, name, pv_xml_text::formatDouble(value, "%.7f"), asAttribute);
}

void pv_xml_dom_helper::setFieldBool(pv_xml_element element, const char* name, bool value, bool asAttribute) {
  setField(element, name, value ? "1" : "0", asAttribute);
}

// ---- text ----

// The text of every descendant text node in document order, gathered by walking the tree
// without recursion, so that no nesting can exhaust the stack.
std::string pv_xml_dom_helper::getText(pv_xml_element element) const {
  if (element.isNull()) return std::string();
  // The walk ends when it climbs back to `top`, so text that follows the element itself is not
  // gathered. An element holding "ab", a child with "cd" and then "ef" gives "abcdef".
  const xercesc::DOMNode* top = element.get();
  std::u16string text;
  const xercesc::DOMNode* node = top->getFirstChild();
  while (node != nullptr) {
    const xercesc::DOMNode::NodeType type = node->getNodeType();
    if (type == xercesc::DOMNode::TEXT_NODE || type == xercesc::DOMNode::CDATA_SECTION_NODE) {
      const XMLCh* value = node->getNodeValue();
      if (value != nullptr) text += value;
    }
    // Comments and processing instructions hold no text content; other nodes are descended.
    const bool descend = type != xercesc::DOMNode::COMMENT_NODE &&
                         type != xercesc::DOMNode::PROCESSING_INSTRUCTION_NODE && node->getFirstChild() != nullptr;
    // Children come before the next sibling, which is what keeps the text in document order.
    if (descend) {
      node = node->getFirstChild();
      continue;
    }
    while (node != top && node->getNextSibling() == nullptr) node = node->getParentNode();
    // The loop before this has climbed to the nearest node that has a next sibling, or to `top`
    // when nothing is left.
    node = node == top ? nullptr : node->getNextSibling();
  }
  return toUtf8(text.c_str());
}

// Adds a text node and replaces nothing: after "ab" and then "cd" getText returns "abcd". The kept
// child positions stay right, since nthChild counts elements only.
void pv_xml_dom_helper::setText(pv_xml_element element, const char* text) {
  if (element.isNull()) return;
  bool outOfMemory = false;
  const std::string failure = attempt(
      [&] {
        element.get()->appendChild(element.get()->getOwnerDocument()->createTextNode(toUtf16(text).c_str()));
      },
      outOfMemory);
  reportFailure(failure, outOfMemory);
}

void pv_xml_dom_helper::setExactText(pv_xml_element element, const std::string& text) {
  if (element.isNull()) return;
  if (!pv_xml_text::isUtf8Text(text)) {
    // The report makes the helper invalid, so a later saveFile writes nothing instead of a file
    // with altered text. The element gets no text.
    reportFailure("a text that is no UTF-8 would not be written as given", false);
    return;
  }
  setText(element, text.c_str());
}

// Returns 0 for an unreadable text as well as for a real 0, and records no error. Where the
// difference matters, getFieldInt with its error codes tells the two apart.
int32_t pv_xml_dom_helper::getIntText(pv_xml_element element) const {
  int32_t value = 0;
  return pv_xml_text::scanInt(getText(element), value) ? value : 0;
}

// Reads with extractInt, as getFieldInt and getFieldLong do, but falls back to 0 without recording
// an error.
int32_t pv_xml_dom_helper::getLongText(pv_xml_element element) const {
  int32_t value = 0;
  return pv_xml_text::extractInt(getText(element), value) ? value : 0;
}

float pv_xml_dom_helper::getFloatText(pv_xml_element element) const {
  // A text that is no finite number, or one beyond a float's range, is not a value: 0.
  double value = 0;
  if (!pv_xml_text::scanFiniteDouble(getText(element), value)) return 0.0f;
  // Tested before the cast, because converting a double outside the range of float is undefined in
  // C++. 1e39 is a finite double but lies above the float limit of about 3.4e38, so it gives 0.
  if (std::fabs(value) > std::numeric_limits<float>::max()) return 0.0f;
  return static_cast<float>(value);
}

bool pv_xml_dom_helper::getBoolText(pv_xml_element element) const {
  return pv_xml_text::isTrueText(getText(element));
}

// Adds to the text already there, as setText does: 1 and then 2 on the same element read back as
// 12.
void pv_xml_dom_helper::setIntText(pv_xml_element element, int32_t value) {
  setText(element, pv_xml_text::formatInt(value).c_str());
}

void pv_xml_dom_helper::setLongText(pv_xml_element element, int32_t value) {
  setText(element, pv_xml_text::formatInt(value).c_str());
}

// "%f" gives six decimals, so a value that needs the seventh belongs in setFieldDouble.
void pv_xml_dom_helper::setDoubleText(pv_xml_element element, double value) {
  setText(element, pv_xml_text::formatDouble(value, "%f").c_str());
}

// Element text uses the words "true" and "false", while setFieldBool writes "1" and "0". Each form
// has its own reader, getBoolText and getFieldBool.
void pv_xml_dom_helper::setBoolText(pv_xml_element element, bool value) {
  setText(element, value ? "true" : "false");
}

}  // namespace halvorn
