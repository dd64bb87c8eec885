#include "eng/sax_pkl_arc_peak_data.h"

#include <locale>

#include "eng/peak.h"
#include "eng/peak_colln.h"
#include "eng/xml_values.h"
#include "pal/assert_failure.h"
#include "pal/number_parse.h"
#include "pal/progress.h"
#include "pal/str_util.h"

namespace raxoeng {

namespace {

using xmlu::SaxAttributes;
using xmlu::SaxString;

const char* const kSource = "sax_pkl_arc_peak_data";

[[noreturn]] void fail(const std::wstring& text, int line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

// The nine value elements, in the order of the document.
const wchar_t* const kFields[9] = {L"mz", L"charge", L"area", L"width", L"rho", L"sn", L"rank", L"selector", L"ignore"};

int fieldIndex(const std::wstring& name)
{
  for (int i = 0; i < 9; ++i) {
    if (name == kFields[i]) return i;
  }
  return -1;
}

}  // namespace

PklArcPeakDataHandler::PklArcPeakDataHandler(PAL::SmartPtr<PeakColln>& slot, int32_t byteOrder,
                                             const PAL::SmartPtr<PAL::EventSocket>& log, const ProgressPtr& parent)
    : XmlParserHandler(log), m_slot(slot), m_byteOrder(byteOrder), m_parent(parent)
{
}

void PklArcPeakDataHandler::startElement(const SaxString&, const SaxString& localName, const SaxString&,
                                         const SaxAttributes& attributes)
{
  const std::wstring& name = localName.text();
  if (m_state == 0) {
    if (name != L"peakData") fail(L"Unexpected or unknown startElement event", __LINE__);
    m_count = PAL::toUInt(PAL::trim(attributes.value(SaxString(std::wstring(L"count"))).text()), 10,
                          std::locale::classic());
    m_node.reset(new PAL::Progress(m_parent, 10, 1));
    m_state = 1;
    return;
  }
  if (m_state != 1) {
    if (name == L"peakData") fail(L"Unexpected peakData tag", __LINE__);
    fail(L"Unexpected or unknown startElement event", __LINE__);
  }
  // The arrays of a list hold a value per peak: they alone may be as long as the text limit.
  startChars(kLongText);
  m_state = 2;
}

void PklArcPeakDataHandler::readValue(const std::wstring& name, const std::wstring& text)
{
  const int index = fieldIndex(name);
  if (index < 0) fail(L"Unrecognised peak data tag", __LINE__);
  if (m_seen.test(static_cast<std::size_t>(index))) {
    fail(std::wstring(L"Already seen ") + kFields[index] + L" field", __LINE__);
  }
  m_seen.set(static_cast<std::size_t>(index));
  std::vector<double>* doubles = nullptr;
  switch (index) {
    case 0: doubles = &m_mz; break;
    case 2: doubles = &m_area; break;
    case 3: doubles = &m_sigma; break;
    case 4: doubles = &m_rho; break;
    case 5: doubles = &m_sn; break;
    default: break;
  }
  if (doubles != nullptr) {
    // Base64 holds 3 bytes in 4 characters: a text too short for `count` doubles is a count
    // mismatch, found before any decoding.
    if (text.size() / 4 * 3 + 2 < m_count * sizeof(double)) fail(L"Data value count mismatch", __LINE__);
    // A list without peaks has nothing to decode; any value there is one too many.
    if (m_count == 0) {
      if (!PAL::trim(text).empty()) fail(L"Data value count mismatch", __LINE__);
      doubles->clear();
      return;
    }
    parseBase64Doubles(text, m_byteOrder, m_count, *doubles);
    return;
  }
  switch (index) {
    case 1: parseShortList(text, m_count, m_charge); break;
    case 6: parseULongList(text, m_count, m_rank); break;
    case 7: parseIntList(text, m_count, m_selector); break;
    default: parseBoolList(text, m_count, m_ignore); break;
  }
}

void PklArcPeakDataHandler::fillPeaks()
{
  // Every vector holds exactly m_count values here, so the count is backed by the text.
  PAL::SmartPtr<PeakColln> peaks(new PeakColln());
  std::vector<Peak>& out = peaks->peaks();
  out.resize(m_count);
  for (std::size_t i = 0; i < m_count; ++i) {
    Peak& peak = out[i];
    peak.mz = m_mz[i];
    peak.area = m_area[i];
    peak.sigma = m_sigma[i];
    peak.rho = m_rho[i];
    peak.snRatio = m_sn[i];
    // The writer writes the unknown charge of a client's peak as it is: read it back so.
    if (m_charge[i] == kUnknownCharge) {
      peak.charge = kUnknownCharge;
    } else {
      peak.setCharge(m_charge[i]);
    }
    peak.rank = m_rank[i];
    peak.ignore = m_ignore[i];
    if (m_selector[i] == -1) {
      peak.selector = -1;
    } else {
      peak.setSelector(m_selector[i]);
    }
  }
  m_slot = peaks;
}

void PklArcPeakDataHandler::endElement(const SaxString& uri, const SaxString& localName,
                                       const SaxString& qualifiedName)
{
  const std::wstring& name = localName.text();
  if (m_state == 2) {
    const std::wstring text = chars().text();
    endChars();
    readValue(name, text);
    m_node->step(1);
    m_state = 1;
    return;
  }
  if (name != L"peakData") fail(L"Unexpected or unknown endElement event", __LINE__);
  if (m_state != 1) fail(L"Unexpected closing peakData tag", __LINE__);
  if (!m_seen.all()) fail(L"One or more peak data fields missing", __LINE__);
  fillPeaks();
  m_node->step(1);
  m_node.reset();  // a finished child node, so that the parent may advance
  m_state = 3;
  parent()->endElement(uri, localName, qualifiedName);
  popHandler();
}

}  // namespace raxoeng
