/*
 * Turns the callbacks of the XML library's parser and writer into entries of one error list. Parse
 * errors are first given a text with their position, writer errors bring their message alone, and
 * both end in report. The flag is raised before the list is looked at, so a reporter built with a
 * null list still tells its owner that something failed.
 */
#include "xml/pv_xml_error_reporter.h"

#include <xercesc/dom/DOMError.hpp>
#include <xercesc/sax/SAXParseException.hpp>

#include "core/pv_errs.h"
#include "xml/pv_xml_text.h"

namespace halvorn {

pv_xml_error_reporter::pv_xml_error_reporter(pv_errs* errs) : errs_(errs) {}

void pv_xml_error_reporter::warning(const xercesc::SAXParseException&) {}

void pv_xml_error_reporter::error(const xercesc::SAXParseException& e) { reportParseProblem(e); }

void pv_xml_error_reporter::fatalError(const xercesc::SAXParseException& e) { reportParseProblem(e); }

void pv_xml_error_reporter::resetErrors() {}

bool pv_xml_error_reporter::handleError(const xercesc::DOMError& domError) {
  report(pv_xml_text::toUtf8(domError.getMessage()));
  return false;
}

void pv_xml_error_reporter::report(const std::string& text) {
  sawError_ = true;
  if (errs_ != nullptr) errs_->setError(2049, text.c_str());
}

void pv_xml_error_reporter::reportOutOfMemory(const std::string& text) {
  sawError_ = true;
  if (errs_ != nullptr) errs_->setError(2056, text.c_str());
}

void pv_xml_error_reporter::reportParseProblem(const xercesc::SAXParseException& e) {
  const std::string text = pv_xml_text::toUtf8(e.getSystemId()) + ": line " +
                           std::to_string(e.getLineNumber()) + ", col " + std::to_string(e.getColumnNumber()) +
                           " - " + pv_xml_text::toUtf8(e.getMessage());
  report(text);
}

}  // namespace halvorn
