/*
 * Takes the parser's callbacks, applies the length limits and the node budget, and passes each
 * event to the handler on top of a stack. Counting comes before forwarding, so a handler does not
 * see a text piece or start tag that breaks a limit. Calls to handlers go through forward(), which
 * turns their exceptions into ones the parser library lets through. The text counters describe the
 * current text node and are reset at each tag; a handler can raise or lower the limit of one node
 * with beginText. The memory manager's block bound is kept in step with these limits.
 */
#include "xml_utils/sax_dispatcher.h"

#include <new>
#include <stdexcept>
#include <typeinfo>

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLString.hpp>

#include "pal/exceptions.h"
#include "platform/com/com_error.h"
#include "xml_utils/sax_exception_wrapper.h"
#include "xml_utils/xml_char.h"

namespace xmlu {

namespace {

const char* const kSource = "sax";
// Must cover the highest index passed to arg(), which is not checked there: attributeDecl uses 0
// to 4.
const std::size_t kPoolSize = 5;

}  // namespace

// 2 to the power 26, that is 67,108,864 characters.
const std::size_t SaxDispatcher::kDefaultTextLimit = std::size_t(1) << 26;

SaxDispatcher::SaxDispatcher() : m_pool(kPoolSize) {}

SaxDispatcher::~SaxDispatcher() = default;

void SaxDispatcher::pushHandler(const PAL::SmartPtr<SaxHandler>& handler)
{
  if (!handler) throw PAL::AssertFailure(L"Handler ptr is NULL", __LINE__, kSource);
  PAL::SmartPtr<SaxHandler> parent;
  if (!m_stack.empty()) parent = m_stack.back();
  // Registration comes before the push, so a handler whose registration throws does not end up on
  // the stack. The first handler gets a null parent, later ones the previous top.
  handler->registerDispatcher(this, parent);
  m_stack.push_back(handler);
}

void SaxDispatcher::popHandler()
{
  if (m_stack.empty()) throw PAL::AssertFailure(L"No handlers present", __LINE__, kSource);
  // This reference keeps the handler alive past pop_back. If unregistering throws, the handler
  // stays on the stack.
  PAL::SmartPtr<SaxHandler> top = m_stack.back();
  top->unregisterDispatcher();
  m_stack.pop_back();
}

// The result refers to a shared pool entry: the next event that uses the same index overwrites it,
// so a handler must copy what it wants to keep. Within one call each string needs its own index.
const SaxString& SaxDispatcher::arg(int index, const XMLCh* text)
{
  SaxString& entry = m_pool[static_cast<std::size_t>(index)];
  entry.reset(text);
  return entry;
}

// The clauses are tried in order, and each copies the exception as the type it names. A derived
// exception is therefore cut down to that type: std::bad_array_new_length arrives as
// std::bad_alloc. A plain std::runtime_error or std::logic_error matches no named clause and is
// replaced by the assertion at the end, its message lost. To carry a further type through, add a
// clause for it before the last one.
template <class Call>
bool SaxDispatcher::forward(Call call)
{
  if (m_stack.empty()) return false;
  PAL::SmartPtr<SaxHandler> top = m_stack.back();
  try {
    call(*top);
  } catch (const PAL::WindowsError& e) {
    throw XCS_SAXExceptionWrapper<PAL::WindowsError>(e, m_locator);
  } catch (const _com_error& e) {
    throw XCS_SAXExceptionWrapper<_com_error>(e, m_locator);
  } catch (const PAL::AppError& e) {
    throw XCS_SAXExceptionWrapper<PAL::AppError>(e, m_locator);
  } catch (const PAL::AssertFailure& e) {
    throw XCS_SAXExceptionWrapper<PAL::AssertFailure>(e, m_locator);
  } catch (const PAL::SystemError& e) {
    throw XCS_SAXExceptionWrapper<PAL::SystemError>(e, m_locator);
  } catch (const PAL::StrCvtError& e) {
    throw XCS_SAXExceptionWrapper<PAL::StrCvtError>(e, m_locator);
  } catch (const PAL::StrDecodeError& e) {
    throw XCS_SAXExceptionWrapper<PAL::StrDecodeError>(e, m_locator);
  } catch (const PAL::StrCodeCvtError& e) {
    throw XCS_SAXExceptionWrapper<PAL::StrCodeCvtError>(e, m_locator);
  } catch (const std::bad_alloc& e) {
    throw XCS_SAXExceptionWrapper<std::bad_alloc>(e, m_locator);
  } catch (const std::bad_cast& e) {
    throw XCS_SAXExceptionWrapper<std::bad_cast>(e, m_locator);
  } catch (const std::bad_typeid& e) {
    throw XCS_SAXExceptionWrapper<std::bad_typeid>(e, m_locator);
  } catch (const std::bad_exception& e) {
    throw XCS_SAXExceptionWrapper<std::bad_exception>(e, m_locator);
  } catch (const std::domain_error& e) {
    throw XCS_SAXExceptionWrapper<std::domain_error>(e, m_locator);
  } catch (const std::invalid_argument& e) {
    throw XCS_SAXExceptionWrapper<std::invalid_argument>(e, m_locator);
  } catch (const std::length_error& e) {
    throw XCS_SAXExceptionWrapper<std::length_error>(e, m_locator);
  } catch (const std::out_of_range& e) {
    throw XCS_SAXExceptionWrapper<std::out_of_range>(e, m_locator);
  } catch (const std::range_error& e) {
    throw XCS_SAXExceptionWrapper<std::range_error>(e, m_locator);
  } catch (const std::overflow_error& e) {
    throw XCS_SAXExceptionWrapper<std::overflow_error>(e, m_locator);
  } catch (const std::underflow_error& e) {
    // This also matches an exception that is already wrapped, as the wrapper is itself a
    // SAXParseException; rethrowing with a bare throw keeps its real type and avoids wrapping it
    // twice.
    throw XCS_SAXExceptionWrapper<std::underflow_error>(e, m_locator);
  } catch (const xercesc::SAXException&) {
    throw;
  } catch (...) {
    // Any other exception cannot be carried through the parser: it is replaced by an
    // assertion that names the loss.
    throw XCS_SAXExceptionWrapper<PAL::AssertFailure>(
        PAL::AssertFailure(L"Unwrapped exception caught", __LINE__, kSource), m_locator);
  }
  return true;
}

xercesc::InputSource* SaxDispatcher::resolveEntity(const XMLCh* publicId, const XMLCh* systemId)
{
  xercesc::InputSource* result = nullptr;
  forward([&](SaxHandler& h) { result = h.resolveEntity(arg(0, publicId), arg(1, systemId)); });
  return result;
}

void SaxDispatcher::notationDecl(const XMLCh* name, const XMLCh* publicId, const XMLCh* systemId)
{
  forward([&](SaxHandler& h) {
    h.notationDecl(arg(0, name), arg(1, publicId), arg(2, systemId));
  });
}

void SaxDispatcher::unparsedEntityDecl(const XMLCh* name, const XMLCh* publicId,
                                       const XMLCh* systemId, const XMLCh* notationName)
{
  forward([&](SaxHandler& h) {
    h.unparsedEntityDecl(arg(0, name), arg(1, publicId), arg(2, systemId),
                         arg(3, notationName));
  });
}

void SaxDispatcher::setMemoryManager(BoundedMemoryManager* memory)
{
  m_memory = memory;
  // Covers a locator that was set before the manager; setDocumentLocator covers the opposite
  // order.
  if (m_memory != nullptr) m_memory->setLocator(m_locator);
  boundBlocks();
}

void SaxDispatcher::boundBlocks()
{
  if (m_memory == nullptr) return;
  // The larger limit wins, because attribute values of up to the value limit must still fit while
  // a handler collects a short text. With a value limit of 1000, a text limit of 10 for the node
  // leaves the bound at 1000, and one of 5000 raises it. The limit setters do not call this
  // function, so a later change reaches the manager with the next text node.
  const std::size_t limit = m_textNodeLimit > valueLimit() ? m_textNodeLimit : valueLimit();
  m_memory->setBlockLimit(BoundedMemoryManager::blockBytesFor(limit));
}

void SaxDispatcher::beginText(std::size_t characters)
{
  // Cut to the text limit, so a handler cannot ask for more than the parse allows. The length
  // counted so far is kept.
  m_textNodeLimit = characters < m_textLimit ? characters : m_textLimit;
  boundBlocks();
}

void SaxDispatcher::endText()
{
  newTextNode();
}

void SaxDispatcher::newTextNode()
{
  m_textNodeLength = 0;
  m_textCounted = false;
  m_textNodeLimit = 0;
  boundBlocks();
}

void SaxDispatcher::countNode()
{
  if (m_memory != nullptr) m_memory->countNode();
}

void SaxDispatcher::countText(const XMLCh* chars, XMLSize_t length)
{
  // The parser may deliver one text node in several pieces. Blank pieces leave the flag unset, so
  // "  ", "a", "b" count as one node, at the second piece.
  if (!m_textCounted && !BoundedMemoryManager::blank(chars, length)) {
    m_textCounted = true;
    countNode();
  }
  // Counted in characters, as the limits are: a character beyond the Basic Multilingual
  // Plane is one, not its two units.
  const std::size_t limit = m_textNodeLimit != 0 ? m_textNodeLimit : valueLimit();
  const std::size_t characters = characterCount(chars, length);
  // Subtracting from the limit avoids an overflowing sum, and the first test keeps that unsigned
  // subtraction from wrapping when the limit was lowered below the length already counted. With a
  // limit of 100 and 90 counted, 10 more characters pass and 11 fail.
  if (m_textNodeLength <= limit && characters <= limit - m_textNodeLength) {
    m_textNodeLength += characters;
    return;
  }
  static const XMLCh kText[] = u"Text too long";
  if (m_locator != nullptr) throw xercesc::SAXParseException(kText, *m_locator);
  throw xercesc::SAXParseException(kText, nullptr, nullptr, 0, 0);
}

void SaxDispatcher::characters(const XMLCh* chars, XMLSize_t length)
{
  countText(chars, length);
  forward([&](SaxHandler& h) { h.characters(arg(0, chars), length); });
}

void SaxDispatcher::endDocument()
{
  forward([&](SaxHandler& h) { h.endDocument(); });
}

void SaxDispatcher::endElement(const XMLCh* uri, const XMLCh* localName,
                               const XMLCh* qualifiedName)
{
  // Counters are updated even with an empty stack, since the limits belong to the document and not
  // to a handler.
  if (m_memory != nullptr) m_memory->endElement();
  newTextNode();
  forward([&](SaxHandler& h) {
    h.endElement(arg(0, uri), arg(1, localName), arg(2, qualifiedName));
  });
}

void SaxDispatcher::ignorableWhitespace(const XMLCh* chars, XMLSize_t length)
{
  // White space uses up the same length limit as other text, though a blank piece does not count
  // as a node.
  countText(chars, length);
  forward([&](SaxHandler& h) { h.ignorableWhitespace(arg(0, chars), length); });
}

void SaxDispatcher::processingInstruction(const XMLCh* target, const XMLCh* data)
{
  countNode();
  forward([&](SaxHandler& h) { h.processingInstruction(arg(0, target), arg(1, data)); });
}

void SaxDispatcher::startDocument()
{
  forward([&](SaxHandler& h) { h.startDocument(); });
}

void SaxDispatcher::refuseLongAttributes(const xercesc::Attributes& attributes) const
{
  for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
    // A value exactly as long as the limit is accepted. Length is in characters, so a surrogate
    // pair counts as one.
    if (characterCount(attributes.getValue(i)) <= valueLimit()) continue;
    static const XMLCh kText[] = u"Attribute value too long";
    if (m_locator != nullptr) throw xercesc::SAXParseException(kText, *m_locator);
    throw xercesc::SAXParseException(kText, nullptr, nullptr, 0, 0);
  }
}

void SaxDispatcher::startElement(const XMLCh* uri, const XMLCh* localName,
                                 const XMLCh* qualifiedName,
                                 const xercesc::Attributes& attributes)
{
  if (m_memory != nullptr) m_memory->startElement(attributes.getLength());
  // Must precede the forwarding: a handler may call beginText from its startElement, and a reset
  // afterwards would wipe out the limit it just set.
  newTextNode();
  refuseLongAttributes(attributes);
  forward([&](SaxHandler& h) {
    const SaxAttributes wrapped(&attributes);
    h.startElement(arg(0, uri), arg(1, localName), arg(2, qualifiedName), wrapped);
  });
}

void SaxDispatcher::startPrefixMapping(const XMLCh* prefix, const XMLCh* uri)
{
  forward([&](SaxHandler& h) { h.startPrefixMapping(arg(0, prefix), arg(1, uri)); });
}

void SaxDispatcher::endPrefixMapping(const XMLCh* prefix)
{
  forward([&](SaxHandler& h) { h.endPrefixMapping(arg(0, prefix)); });
}

void SaxDispatcher::skippedEntity(const XMLCh* name)
{
  forward([&](SaxHandler& h) { h.skippedEntity(arg(0, name)); });
}

// Without a handler, warnings and errors are dropped and the parse goes on; a handler that wants
// to stop it has to throw.
void SaxDispatcher::warning(const xercesc::SAXParseException& exception)
{
  forward([&](SaxHandler& h) { h.warning(exception); });
}

void SaxDispatcher::error(const xercesc::SAXParseException& exception)
{
  forward([&](SaxHandler& h) { h.error(exception); });
}

void SaxDispatcher::fatalError(const xercesc::SAXParseException& exception)
{
  // Throws only when no handler is there to take the error. If a handler takes it and returns
  // normally, control goes back to the parser.
  if (!forward([&](SaxHandler& h) { h.fatalError(exception); })) {
    throw xercesc::SAXParseException(exception);
  }
}

// Leaves the text counters alone, so the text before and after a comment shares one limit.
void SaxDispatcher::comment(const XMLCh* chars, XMLSize_t length)
{
  forward([&](SaxHandler& h) { h.comment(arg(0, chars), length); });
}

void SaxDispatcher::endCDATA()
{
  forward([&](SaxHandler& h) { h.endCDATA(); });
}

void SaxDispatcher::endDTD()
{
  forward([&](SaxHandler& h) { h.endDTD(); });
}

void SaxDispatcher::endEntity(const XMLCh* name)
{
  forward([&](SaxHandler& h) { h.endEntity(arg(0, name)); });
}

// The borders of a CDATA section do not start a new text node: a<![CDATA[b]]>c adds up to three
// characters against one limit.
void SaxDispatcher::startCDATA()
{
  forward([&](SaxHandler& h) { h.startCDATA(); });
}

void SaxDispatcher::startDTD(const XMLCh* name, const XMLCh* publicId, const XMLCh* systemId)
{
  forward([&](SaxHandler& h) { h.startDTD(arg(0, name), arg(1, publicId), arg(2, systemId)); });
}

void SaxDispatcher::startEntity(const XMLCh* name)
{
  forward([&](SaxHandler& h) { h.startEntity(arg(0, name)); });
}

void SaxDispatcher::elementDecl(const XMLCh* name, const XMLCh* model)
{
  forward([&](SaxHandler& h) { h.elementDecl(arg(0, name), arg(1, model)); });
}

// The event with the most strings; it fills the whole pool.
void SaxDispatcher::attributeDecl(const XMLCh* elementName, const XMLCh* attributeName,
                                  const XMLCh* type, const XMLCh* mode, const XMLCh* value)
{
  forward([&](SaxHandler& h) {
    h.attributeDecl(arg(0, elementName), arg(1, attributeName), arg(2, type), arg(3, mode),
                    arg(4, value));
  });
}

void SaxDispatcher::internalEntityDecl(const XMLCh* name, const XMLCh* value)
{
  forward([&](SaxHandler& h) { h.internalEntityDecl(arg(0, name), arg(1, value)); });
}

void SaxDispatcher::externalEntityDecl(const XMLCh* name, const XMLCh* publicId,
                                       const XMLCh* systemId)
{
  forward([&](SaxHandler& h) {
    h.externalEntityDecl(arg(0, name), arg(1, publicId), arg(2, systemId));
  });
}

}  // namespace xmlu
