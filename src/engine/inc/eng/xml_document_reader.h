#pragma once
// The one recipe by which the engine reads each of its XML documents: parser library
// start-up, a validating namespace-aware SAX2 parser, the handlers of the format, the
// schemas, and the conversion of parser failures into application errors.
//
// Safety: a document with a DOCTYPE is refused; external entities and DTDs are never
// loaded; schemas are served only by file name from the schema folder (the system's own
// folder, bin/schemas, when the caller's folder is empty), never from the network.
//
// Failures of readXmlDocument:
//   an exception thrown by a handler     passes unchanged (carried through the parser);
//   a failure of the input stream        passes unchanged once the parser, which saw it
//                                          as the end of the input, has returned;
//   SAXParseException (not well formed,  PAL::AppError with the format's HRESULT and
//     not valid, DOCTYPE refused)          message, no argument;
//   a document past its budget           AppError with the format's HRESULT, message
//     (xmlu::BoundedMemoryManager)         0xC8030004 (the bound passed, line, column);
//   other SAXException                   AppError 0x80040C00, message 0xC8030000 (text);
//   xmlu::XCS_PanicException             AppError 0x80040C02, message 0xC8030002 (text);
//   other XMLException                   AppError 0x80040C00, message 0xC8030001 (text,
//                                          source file, source line).

#include <cstdint>
#include <istream>
#include <string>

#include "pal/file_path.h"
#include "pal/smart_ptr.h"
#include "xml_utils/sax_handler.h"

namespace raxoeng {

// Initialises the parser library once per process (locale "en_US", panics as exceptions).
void ensureXmlPlatform();

// The AppError of a format for documents the parser rejects.
struct XmlFormatError {
  int32_t hresult;
  uint32_t messageId;
};

// Parses `in` with `bottom` as the bottom handler. `externalSchemaLocation` holds the
// namespace/location pairs of the format's schemas (schemaLocationPair); `schemaFolder`
// is the folder the schemas are read from.
void readXmlDocument(std::istream& in, const PAL::SmartPtr<xmlu::SaxHandler>& bottom,
                     const std::wstring& externalSchemaLocation,
                     const PAL::FilePath& schemaFolder, const XmlFormatError& formatError);

// The folder from which the schemas of a read come, as a UTF-8 path.
std::string schemaFolderPath(const PAL::FilePath& schemaFolder);

}  // namespace raxoeng
