#pragma once

#include <string>

#include <xercesc/dom/DOMErrorHandler.hpp>
#include <xercesc/sax/ErrorHandler.hpp>

namespace halvorn {

class pv_errs;

// Receives the XML library's parse errors and DOM writer errors for one document helper and
// records each as error 2049 in the helper's error list. Parser warnings are ignored. The
// error-seen flag stays set for the reporter's life once any problem was reported.
class pv_xml_error_reporter : public xercesc::ErrorHandler, public xercesc::DOMErrorHandler {
 public:
  explicit pv_xml_error_reporter(pv_errs* errs);

  void warning(const xercesc::SAXParseException& e) override;
  void error(const xercesc::SAXParseException& e) override;
  void fatalError(const xercesc::SAXParseException& e) override;
  // The parser never calls it; the flag stays set.
  void resetErrors() override;
  // A writer error: recorded, and the writer is told to stop.
  bool handleError(const xercesc::DOMError& domError) override;

  // Records 2049 with `text` and sets the flag.
  void report(const std::string& text);
  // Records 2056 with `text` and sets the flag.
  void reportOutOfMemory(const std::string& text);
  bool sawError() const { return sawError_; }

 private:
  void reportParseProblem(const xercesc::SAXParseException& e);

  pv_errs* errs_;
  bool sawError_ = false;
};

}  // namespace halvorn
