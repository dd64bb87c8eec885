/*
 * Turns the SAX events of an options document into setter calls on a ProcOpts object. The handlers
 * form a stack: the document handler pushes one for processingOptions, which pushes another for
 * each scan, time domain or peak selection block. pushChild replays the opening tag to the new
 * handler, and finish passes the closing tag back to the parent before the handler leaves the
 * stack. Each handler tracks its position in m_state and throws PAL::AssertFailure on an event
 * that does not fit. Values reach the target during parsing, so a failure can leave it partly
 * updated.
 */
#include "eng/sax_proc_opts.h"

#include <locale>
#include <set>
#include <vector>

#include "eng/proc_opts.h"
#include "eng/xml_schema.h"
#include "pal/assert_failure.h"
#include "pal/number_parse.h"
#include "pal/str_util.h"

namespace raxoeng {

namespace {

using xmlu::SaxAttributes;
using xmlu::SaxString;

const char* const kSource = "sax_proc_opts";

// The line comes from the caller, so the failure points at the check that found the problem. Being
// noreturn, it also lets a function such as toOptionBool end without a return statement.
[[noreturn]] void fail(const std::wstring& text, int line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

[[noreturn]] void unexpectedStart(int line)
{
  fail(L"Unexpected or unknown startElement event", line);
}

[[noreturn]] void unexpectedEnd(int line)
{
  fail(L"Unexpected or unknown endElement event", line);
}

// Number parsing uses the classic locale so that "1.5" means the same on a machine whose own
// locale has a decimal comma.
const std::locale& classic()
{
  return std::locale::classic();
}

double toDouble(const std::wstring& text)
{
  return PAL::toDouble(text, classic());
}

uint32_t toUInt(const std::wstring& text)
{
  return PAL::toUInt(text, 10, classic());
}

uint32_t toULong(const std::wstring& text)
{
  return PAL::toULong(text, 10, classic());
}

// "true" or "1", "false" or "0"; anything else is "Bad value for <element>".
bool toOptionBool(const std::wstring& element, const std::wstring& text)
{
  // Surrounding white space is dropped before the comparison, but case counts: " true " is
  // accepted and "True" is not.
  const std::wstring value = PAL::trim(text);
  if (value == L"true" || value == L"1") return true;
  if (value == L"false" || value == L"0") return false;
  fail(L"Bad value for " + element, __LINE__);
}

uint16_t attributeUShort(const SaxAttributes& attributes, const wchar_t* name)
{
  return PAL::toUShort(attributes.value(SaxString(std::wstring(name))).text(), 10, classic());
}

// The collected text of an option element; empty is "Empty value for option".
std::wstring optionText(xmlu::SaxHandler& handler)
{
  // Ends the collection begun by startChars at the option's opening tag; it has to come before the
  // text is fetched.
  handler.endChars();
  std::wstring text = handler.chars().text();
  // The test is made on untrimmed text. A boolean option holding only blanks passes here and is
  // rejected later by toOptionBool.
  if (text.empty()) fail(L"Empty value for option", __LINE__);
  return text;
}

// Forwards the end of the handler's own element to its parent and leaves the stack.
void finish(xmlu::SaxHandler& handler, const SaxString& uri, const SaxString& localName,
            const SaxString& qualifiedName)
{
  // The parent hears of the closing tag first, while this handler is still on the stack, and goes
  // back to its own waiting state. Callers set their final state before calling finish and return
  // straight afterwards.
  handler.parent()->endElement(uri, localName, qualifiedName);
  handler.popHandler();
}

// Child is the handler class for the element just opened. It works on the same target and log as
// the handler that pushes it.
template <class Child>
void pushChild(xmlu::SaxHandler& handler, ProcOpts* target,
               const PAL::SmartPtr<PAL::EventSocket>& log, const SaxString& uri,
               const SaxString& localName, const SaxString& qualifiedName,
               const SaxAttributes& attributes)
{
  PAL::SmartPtr<xmlu::SaxHandler> child(new Child(target, log));
  handler.pushHandler(child);
  // The opening tag has already been delivered to the parent, so it is replayed here. Without it
  // the child would stay in state 0 and never see its attributes.
  child->startElement(uri, localName, qualifiedName, attributes);
}

}  // namespace

// ---- document ----------------------------------------------------------------------------

ProcOptsDocHandler::ProcOptsDocHandler(ProcOpts* target, const PAL::SmartPtr<PAL::EventSocket>& log)
    : XmlParserHandler(log), m_target(target)
{
}

// The states run in a straight line: 0 before the document, 1 started, 2 inside processingOptions,
// 3 after its closing tag, 4 ended. Each event is accepted in exactly one of them.
void ProcOptsDocHandler::startDocument()
{
  if (m_state != 0) fail(L"Unexpected startDocument event", __LINE__);
  m_state = 1;
}

void ProcOptsDocHandler::endDocument()
{
  // State 3 is reached only when processingOptions has been opened and closed, so a document
  // without a complete root element fails here.
  if (m_state != 3) fail(L"Unexpected endDocument event", __LINE__);
  m_state = 4;
}

void ProcOptsDocHandler::startElement(const SaxString& uri, const SaxString& localName,
                                      const SaxString& qualifiedName,
                                      const SaxAttributes& attributes)
{
  if (localName.text() != L"processingOptions") unexpectedStart(__LINE__);
  // A second processingOptions element would arrive in state 3 and is refused.
  if (m_state != 1) fail(L"Unexpected processingOptions tag", __LINE__);
  m_state = 2;
  pushChild<ProcOptsHandler>(*this, m_target, log(), uri, localName, qualifiedName, attributes);
}

// Reached through finish in ProcOptsHandler, which forwards the closing tag of the root element.
void ProcOptsDocHandler::endElement(const SaxString&, const SaxString& localName,
                                    const SaxString&)
{
  if (localName.text() != L"processingOptions") unexpectedEnd(__LINE__);
  if (m_state != 2) fail(L"Unexpected closing processingOptions tag", __LINE__);
  m_state = 3;
}

// ---- processingOptions -------------------------------------------------------------------

ProcOptsHandler::ProcOptsHandler(ProcOpts* target, const PAL::SmartPtr<PAL::EventSocket>& log)
    : XmlParserHandler(log), m_target(target)
{
}

// Runs on the root's opening tag, before any option is applied. Missing attributes get their own
// messages instead of failing as bad numbers.
void ProcOptsHandler::checkVersion(const SaxString& uri, const SaxAttributes& attributes)
{
  if (uri.text() != schemaNamespace(kSchemaProcOpts)) {
    fail(L"Namespace name or version mismatch", __LINE__);
  }
  const std::wstring major = attributes.value(SaxString(std::wstring(L"majorVersion"))).text();
  if (major.empty()) fail(L"majorVersion attribute missing", __LINE__);
  if (PAL::toUShort(major, 10, classic()) != 1) fail(L"Unsupported schema version", __LINE__);
  const std::wstring minor = attributes.value(SaxString(std::wstring(L"minorVersion"))).text();
  if (minor.empty()) fail(L"minorVersion attribute missing", __LINE__);
  // Older minor versions are accepted along with the newest: 1.0 to 1.2 pass, while 1.3 and 2.0
  // are refused.
  if (PAL::toUShort(minor, 10, classic()) > 2) fail(L"Unsupported schema version", __LINE__);
}

// State 0 waits for the handler's own tag and 1 means between blocks; 2, 3 and 4 mean inside the
// scan, time domain and peak selection block, and 5 is closed. Blocks may open only in state 1,
// but neither their order nor their number is checked here, so a repeated block applies its values
// again over the earlier ones.
void ProcOptsHandler::startElement(const SaxString& uri, const SaxString& localName,
                                   const SaxString& qualifiedName,
                                   const SaxAttributes& attributes)
{
  const std::wstring& name = localName.text();
  if (name == L"processingOptions") {
    if (m_state != 0) fail(L"Unexpected processingOptions tag", __LINE__);
    checkVersion(uri, attributes);
    m_state = 1;
    return;
  }
  if (name == L"scanOptions") {
    if (m_state != 1) fail(L"Unexpected scanOptions tag", __LINE__);
    // The state is set before the child is pushed, because it is what the matching closing tag is
    // checked against later.
    m_state = 2;
    pushChild<ScanOptsHandler>(*this, m_target, log(), uri, localName, qualifiedName, attributes);
    return;
  }
  if (name == L"timeDomainOptions") {
    if (m_state != 1) fail(L"Unexpected timeDomainOptions tag", __LINE__);
    m_state = 3;
    pushChild<TimeDomainOptsHandler>(*this, m_target, log(), uri, localName, qualifiedName,
                                     attributes);
    return;
  }
  if (name == L"peakSelectionOptions") {
    if (m_state != 1) fail(L"Unexpected peakSelectionOptions tag", __LINE__);
    m_state = 4;
    pushChild<PeakSelectionOptsHandler>(*this, m_target, log(), uri, localName, qualifiedName,
                                        attributes);
    return;
  }
  unexpectedStart(__LINE__);
}

void ProcOptsHandler::endElement(const SaxString& uri, const SaxString& localName,
                                 const SaxString& qualifiedName)
{
  const std::wstring& name = localName.text();
  if (name == L"processingOptions") {
    // The root may close only between blocks, that is, when each opened child has reported its
    // end.
    if (m_state != 1) fail(L"Unexpected closing processingOptions tag", __LINE__);
    m_state = 5;
    finish(*this, uri, localName, qualifiedName);
    return;
  }
  struct Child {
    const wchar_t* name;
    int32_t state;
  };
  // Pairs each block's tag with the state its opening tag set. In state 3, closing
  // timeDomainOptions returns to state 1, while closing scanOptions throws. A new block needs a
  // row here as well as a branch in startElement.
  for (const Child& child : {Child{L"scanOptions", 2}, Child{L"timeDomainOptions", 3},
                             Child{L"peakSelectionOptions", 4}}) {
    if (name != child.name) continue;
    if (m_state != child.state) fail(std::wstring(L"Unexpected closing ") + child.name + L" tag", __LINE__);
    m_state = 1;
    return;
  }
  unexpectedEnd(__LINE__);
}

// ---- scanOptions -------------------------------------------------------------------------

ScanOptsHandler::ScanOptsHandler(ProcOpts* target, const PAL::SmartPtr<PAL::EventSocket>& log)
    : XmlParserHandler(log), m_target(target)
{
}

// State 0 waits for scanOptions, 1 is between options, 2 is inside a plain option, 3 is inside
// precursorChargeSources and 4 is closed.
void ScanOptsHandler::startElement(const SaxString&, const SaxString& localName,
                                   const SaxString&, const SaxAttributes& attributes)
{
  const std::wstring& name = localName.text();
  if (m_state == 0) {
    if (name != L"scanOptions") unexpectedStart(__LINE__);
    const uint16_t level = attributeUShort(attributes, L"level");
    if (level != 1 && level != 2) fail(L"Bad value for level attribute", __LINE__);
    // The scan type must be known before any option arrives, as every setter used by this handler
    // takes it as its first argument.
    m_scanType = optionScanType(static_cast<int16_t>(level));
    m_state = 1;
    return;
  }
  if (name == L"scanOptions") fail(L"Unexpected scanOptions tag", __LINE__);
  if (m_state == 1) {
    // This is the one option with child elements instead of text, so it gets its own state and
    // does not start collecting characters.
    if (name == L"precursorChargeSources") {
      m_state = 3;
      return;
    }
    // Any other tag is taken as a plain option without looking at its name; applyOption rejects
    // unknown names at the closing tag.
    m_state = 2;
    startChars();
    return;
  }
  if (m_state == 3) {
    if (name != L"file" && name != L"surveyScan") fail(L"Unknown charge source tag", __LINE__);
    // The check above has left just two possible names, so whatever is not "file" is "surveyScan".
    const int32_t source = name == L"file" ? kChargeSourceFile : kChargeSourceSurveyScan;
    const uint16_t priority = attributeUShort(attributes, L"priority");
    // Sources are keyed by priority, so a repeated number would silently replace the earlier
    // source if it were let through.
    if (m_sources.count(priority) != 0) fail(L"Duplicate charge source priority", __LINE__);
    m_sources[priority] = source;
    return;
  }
  // What remains is state 2, an element nested inside a plain option, or state 4, after the block
  // has closed.
  unexpectedStart(__LINE__);
}

void ScanOptsHandler::endElement(const SaxString& uri, const SaxString& localName,
                                 const SaxString& qualifiedName)
{
  const std::wstring& name = localName.text();
  if (name == L"scanOptions") {
    if (m_state != 1) fail(L"Unexpected closing scanOptions tag", __LINE__);
    m_state = 4;
    finish(*this, uri, localName, qualifiedName);
    return;
  }
  if (name == L"precursorChargeSources") {
    if (m_state != 3) fail(L"Unexpected closing precursorChargeSources tag", __LINE__);
    std::vector<int32_t> sources;
    // The sources are gathered first and handed over as one list at the closing tag. An element
    // with no entries, in a handler that has seen none, sets an empty list.
    for (const auto& entry : m_sources) sources.push_back(entry.second);
    m_target->setPrecursorChargeSources(m_scanType, sources);
    m_state = 1;
    return;
  }
  // This has to stay below the precursorChargeSources test, or the closing tag of that element
  // would be swallowed and state 3 never left.
  if (m_state == 3) return;  // end of "file" or "surveyScan"
  if (m_state != 2) unexpectedEnd(__LINE__);
  // The option is applied at its closing tag because its text is complete only then.
  applyOption(name, optionText(*this));
  m_state = 1;
}

// Converts the text by option name and passes it to the setter for the current scan type. The
// names mirror those in ProcOpts::writeXml, and an option added there needs a branch here.
void ScanOptsHandler::applyOption(const std::wstring& name, const std::wstring& value)
{
  const ScanType& st = m_scanType;
  if (name == L"uncentroidingHalfWidth") {
    m_target->setUncentroidingHalfWidth(st, toDouble(value));
  } else if (name == L"uncentroidingPointsPerDa") {
    m_target->setUncentroidingPointsPerDa(st, toUInt(value));
  } else if (name == L"regriddingPointsPerDa") {
    m_target->setRegriddingPointsPerDa(st, toUInt(value));
  } else if (name == L"aggregationMethod") {
    const std::wstring method = PAL::trim(value);
    // Marks "no match", which works as long as the aggregation codes themselves are not negative.
    int32_t code = -1;
    if (method == L"none") code = kAggregationNone;
    if (method == L"sum") code = kAggregationSum;
    if (method == L"timedomain") code = kAggregationTimeDomain;
    if (code < 0) fail(L"Bad value for aggregationMethod", __LINE__);
    m_target->setAggregationMethod(st, code);
  } else if (name == L"minPeakCount") {
    m_target->setMinPeakCount(st, toULong(value));
  } else if (name == L"maxPeakCharge") {
    m_target->setMaxPeakCharge(st, PAL::toShort(value, 10, classic()));
  } else if (name == L"usePrecursorAsMaxCharge") {
    m_target->setUsePrecursorAsMaxCharge(st, toOptionBool(name, value));
  } else if (name == L"precursorDefaultCharges") {
    std::vector<int16_t> list;
    PAL::toShortList(value, list, 10, classic(), L" \t\r\n");
    // Going through a set drops repeats and the written order: the values 3, 2, 3 end up as {2,
    // 3}.
    m_target->setPrecursorDefaultCharges(st, std::set<int16_t>(list.begin(), list.end()));
  } else if (name == L"redeterminePrecursorMZ") {
    m_target->setRedeterminePrecursorMZ(st, toOptionBool(name, value));
  } else if (name == L"precursorMZTolerance") {
    m_target->setPrecursorMZTolerance(st, toDouble(value));
  } else if (name == L"ignoreSingleChargedPrecursor") {
    m_target->setIgnoreSingleChargedPrecursor(st, toOptionBool(name, value));
  } else if (name != L"allowMultiPrecursorCharges") {
    // allowMultiPrecursorCharges gets past this check although no setter is called for it, so a
    // document that contains it still loads and its value has no effect. Other unknown names stop
    // the load.
    fail(L"Unrecognised option tag", __LINE__);
  }
}

// ---- timeDomainOptions -------------------------------------------------------------------

TimeDomainOptsHandler::TimeDomainOptsHandler(ProcOpts* target,
                                             const PAL::SmartPtr<PAL::EventSocket>& log)
    : XmlParserHandler(log), m_target(target)
{
}

// State 0 waits for the block's own tag, 1 is between options, 2 is inside an option and 3 is
// closed. An element nested in an option arrives in state 2 and is refused.
void TimeDomainOptsHandler::startElement(const SaxString&, const SaxString& localName,
                                         const SaxString&, const SaxAttributes&)
{
  if (localName.text() == L"timeDomainOptions") {
    if (m_state != 0) fail(L"Unexpected timeDomainOptions tag", __LINE__);
    m_state = 1;
    return;
  }
  if (m_state != 1) unexpectedStart(__LINE__);
  m_state = 2;
  startChars();
}

void TimeDomainOptsHandler::endElement(const SaxString& uri, const SaxString& localName,
                                       const SaxString& qualifiedName)
{
  const std::wstring& name = localName.text();
  if (name == L"timeDomainOptions") {
    if (m_state != 1) fail(L"Unexpected closing timeDomainOptions tag", __LINE__);
    // The two limits are set together once the block ends, so their order in the document does not
    // matter. If one is left out, this handler's own member value is passed, because the
    // constructor does not copy the target's current range.
    m_target->setPrecursorMassRange(m_minMass, m_maxMass);
    m_state = 3;
    finish(*this, uri, localName, qualifiedName);
    return;
  }
  if (m_state != 2) unexpectedEnd(__LINE__);
  // The text is fetched before the name is examined, so an unknown tag without content is reported
  // as an empty value and not as an unrecognised option.
  const std::wstring value = optionText(*this);
  if (name == L"minPrecursorMass") {
    m_minMass = toDouble(value);
  } else if (name == L"maxPrecursorMass") {
    m_maxMass = toDouble(value);
  } else if (name == L"precursorGroupingTolerance") {
    m_target->setPrecursorGroupingTolerance(toDouble(value));
  } else if (name == L"maxIntermediateScans") {
    m_target->setMaxIntermediateScans(toULong(value));
  } else if (name == L"minScansInGroup") {
    m_target->setMinScansInGroup(toULong(value));
  } else {
    fail(L"Unrecognised option tag", __LINE__);
  }
  // Back to waiting between options; without this the next opening tag would be refused.
  m_state = 1;
}

// ---- peakSelectionOptions ----------------------------------------------------------------

PeakSelectionOptsHandler::PeakSelectionOptsHandler(ProcOpts* target,
                                                   const PAL::SmartPtr<PAL::EventSocket>& log)
    : XmlParserHandler(log), m_target(target)
{
}

// Follows the same four states as TimeDomainOptsHandler. Option names are not checked here but at
// the closing tag.
void PeakSelectionOptsHandler::startElement(const SaxString&, const SaxString& localName,
                                            const SaxString&, const SaxAttributes&)
{
  if (localName.text() == L"peakSelectionOptions") {
    if (m_state != 0) fail(L"Unexpected peakSelectionOptions tag", __LINE__);
    m_state = 1;
    return;
  }
  if (m_state != 1) unexpectedStart(__LINE__);
  m_state = 2;
  startChars();
}

void PeakSelectionOptsHandler::endElement(const SaxString& uri, const SaxString& localName,
                                          const SaxString& qualifiedName)
{
  const std::wstring& name = localName.text();
  if (name == L"peakSelectionOptions") {
    if (m_state != 1) fail(L"Unexpected closing peakSelectionOptions tag", __LINE__);
    // The m/z limits and the three widths wait in members until the block closes, since their
    // setters take a whole range at once. With widths given in the order max, min, expected,
    // setPeakWidthRange still gets min, expected, max. An omitted element leaves the member's
    // initial value in the call.
    m_target->setFilteringPeakMZRange(m_minMz, m_maxMz);
    m_target->setPeakWidthRange(m_minWidth, m_expectedWidth, m_maxWidth);
    m_state = 3;
    finish(*this, uri, localName, qualifiedName);
    return;
  }
  if (m_state != 2) unexpectedEnd(__LINE__);
  const std::wstring value = optionText(*this);
  if (name == L"filteringThreshold") {
    // Options that stand alone go to the target at once, unlike the limits and widths, which are
    // only stored until the block ends.
    m_target->setFilteringThreshold(toDouble(value));
  } else if (name == L"minFilteringPeakMZ") {
    m_minMz = toDouble(value);
  } else if (name == L"maxFilteringPeakMZ") {
    m_maxMz = toDouble(value);
  } else if (name == L"filteringMinSNRatio") {
    m_target->setFilteringMinSNRatio(toDouble(value));
  } else if (name == L"minPeakWidth") {
    m_minWidth = toDouble(value);
  } else if (name == L"expectedPeakWidth") {
    m_expectedWidth = toDouble(value);
  } else if (name == L"maxPeakWidth") {
    m_maxWidth = toDouble(value);
  } else if (name == L"maxIterations") {
    m_target->setMaxIterations(toULong(value));
  } else if (name == L"rejectWidthOutliers") {
    m_target->setRejectWidthOutliers(toOptionBool(name, value));
  } else if (name == L"baselineCorrection") {
    m_target->setBaselineCorrection(toOptionBool(name, value));
  } else {
    fail(L"Unrecognised option tag", __LINE__);
  }
  m_state = 1;
}

}  // namespace raxoeng
