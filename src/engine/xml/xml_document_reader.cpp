#include "eng/xml_document_reader.h"

#include <algorithm>
#include <memory>

#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "eng/raxo_settings.h"
#include "eng/xml_schema.h"
#include "pal/app_error.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "pal/message.h"
#include "xml_utils/bounded_memory_manager.h"
#include "xml_utils/counting_input_source.h"
#include "xml_utils/doctype_guard.h"
#include "xml_utils/istream_input_source.h"
#include "xml_utils/local_schema_resolver.h"
#include "xml_utils/panic_exception.h"
#include "xml_utils/panic_handler.h"
#include "xml_utils/sax_dispatcher.h"
#include "xml_utils/sax_exception_wrapper.h"
#include "xml_utils/schema_folder.h"
#include "xml_utils/xml_char.h"
#include "xml_utils/xml_platform.h"

namespace raxoeng {

namespace {

const char* const kSource = "xml_document_reader";
const uint32_t kDefaultTextLimit = uint32_t(1) << 26;
// Every document is read within a budget of nodes and of the parser's memory in proportion to
// the bytes read so far (BoundedMemoryManager): a document of many small nodes is refused as soon
// as it passes it, while the tables of a large valid one (a million lists) may grow with it.
// The engine's documents hold names, numbers and paths in their attributes and texts; only the
// arrays of a peak list are longer. An attribute value or a text longer than this many
// characters (or than the text ceiling, if lower) ends the read, whatever the encoding: the
// parser may not even build a longer one (BoundedMemoryManager).
const std::size_t kMaxValueCharacters = std::size_t(1) << 20;

using xercesc::XMLUni;

void configure(xercesc::SAX2XMLReader& reader, const std::u16string& schemaLocation)
{
  reader.setProperty(XMLUni::fgXercesSchemaExternalSchemaLocation,
                     const_cast<char16_t*>(schemaLocation.c_str()));
  reader.setFeature(XMLUni::fgSAX2CoreValidation, true);
  reader.setFeature(XMLUni::fgXercesDynamic, false);
  reader.setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
  reader.setFeature(XMLUni::fgXercesSchema, true);
  // Nothing outside the schema folder is ever loaded.
  reader.setFeature(XMLUni::fgXercesLoadExternalDTD, false);
  reader.setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
}

// Parses the source, counting its bytes for the document's budget; a failure of its byte
// stream, which the parser saw as the end of the input, takes the place of whatever the parser
// made of the cut document.
void parseSource(xercesc::SAX2XMLReader& parser, xmlu::IstreamInputSource& source, xmlu::BoundedMemoryManager& memory)
{
  try {
    parser.parse(xmlu::CountingInputSource(source, memory));
  } catch (...) {
    source.rethrowStreamFailure();
    throw;
  }
  source.rethrowStreamFailure();
}

}  // namespace

void ensureXmlPlatform()
{
  auto* panicHandler = new xmlu::XCS_PanicHandler();
  xmlu::XmlPlatform::instance()->initialize(panicHandler, nullptr);
}

std::string schemaFolderPath(const PAL::FilePath& schemaFolder)
{
  if (schemaFolder.isEmpty()) return xmlu::defaultSchemaFolder();
  std::wstring text = schemaFolder.text();
  // Only a Windows path writes "\\" as its separator; in a POSIX path it is part of a name.
  if (schemaFolder.nameSpace() == PAL::FilePath::kNameSpaceWindows) {
    for (wchar_t& c : text) {
      if (c == L'\\') c = L'/';
    }
  }
  return PAL::fileNameToBytes(text);
}

void readXmlDocument(std::istream& in, const PAL::SmartPtr<xmlu::SaxHandler>& bottom,
                     const std::wstring& externalSchemaLocation,
                     const PAL::FilePath& schemaFolder, const XmlFormatError& formatError)
{
  ensureXmlPlatform();
  const std::size_t textLimit = RaxoSettings::dwordOr(L"MaxXmlTextLength", kDefaultTextLimit);
  // Outlives the parser, which makes everything it holds with it.
  xmlu::BoundedMemoryManager memory(xmlu::BoundedMemoryManager::blockBytesFor(kMaxValueCharacters));
  try {
    // Declared so that they are released in the order input source, bottom handler,
    // dispatcher, parser.
    std::unique_ptr<xercesc::SAX2XMLReaderImpl> parser(new xercesc::SAX2XMLReaderImpl(&memory));
    xmlu::LocalSchemaResolver resolver(schemaFolderPath(schemaFolder), knownSchemaFiles());
    xmlu::SaxDispatcher dispatcher;
    dispatcher.setTextLimit(textLimit);
    dispatcher.setValueLimit(std::min(textLimit, kMaxValueCharacters));
    dispatcher.setMemoryManager(&memory);
    xmlu::DoctypeGuard doctypeGuard(dispatcher);
    PAL::SmartPtr<xmlu::SaxHandler> handler = bottom;
    parser->setContentHandler(&dispatcher);
    parser->setErrorHandler(&dispatcher);
    parser->setLexicalHandler(&doctypeGuard);
    parser->setXMLEntityResolver(&resolver);
    dispatcher.pushHandler(handler);
    const std::u16string location = xmlu::toXmlCh(externalSchemaLocation);
    configure(*parser, location);
    parser->setInputBufferSize(xmlu::BoundedMemoryManager::kTextPiece);
    xmlu::IstreamInputSource source(in, xercesc::XMLPlatformUtils::fgMemoryManager);
    parseSource(*parser, source, memory);
  } catch (const xmlu::XCS_SAXExceptionWrapperBase& wrapped) {
    wrapped.rethrow();
  } catch (const xercesc::SAXParseException&) {
    throw PAL::AppError(formatError.hresult, PAL::Message(formatError.messageId), __LINE__,
                        kSource);
  } catch (const xercesc::SAXException& e) {
    throw PAL::AppError(int32_t(0x80040C00),
                        PAL::Message(0xC8030000).arg(xmlu::toWide(e.getMessage())), __LINE__,
                        kSource);
  } catch (const xercesc::OutOfMemoryException&) {
    // A value longer than the parser was allowed to build, or a document past its budget of
    // nodes, depth or memory, is a document the reader refuses: with the format's error, and
    // the bound it passed and where.
    if (!memory.refused()) throw std::bad_alloc();
    throw PAL::AppError(formatError.hresult,
                        PAL::Message(0xC8030004)
                            .arg(PAL::widen(memory.what(std::min(textLimit, kMaxValueCharacters))))
                            .arg(static_cast<unsigned long long>(memory.refusedLine()))
                            .arg(static_cast<unsigned long long>(memory.refusedColumn())),
                        __LINE__, kSource);
  } catch (const xmlu::XCS_PanicException& e) {
    throw PAL::AppError(int32_t(0x80040C02),
                        PAL::Message(0xC8030002).arg(xmlu::toWide(e.message())), __LINE__,
                        kSource);
  } catch (const xercesc::XMLException& e) {
    const char* file = e.getSrcFile();
    throw PAL::AppError(int32_t(0x80040C00),
                        PAL::Message(0xC8030001)
                            .arg(xmlu::toWide(e.getMessage()))
                            .arg(file != nullptr ? PAL::widen(file) : std::wstring())
                            .arg(static_cast<unsigned long long>(e.getSrcLine())),
                        __LINE__, kSource);
  }
}

}  // namespace raxoeng
