#include "app/drop_area.h"

#include <algorithm>
#include <cctype>

#include "app/wizard_text.h"
#include "pal/percent_decode.h"
#include "pal/str_decode_error.h"
#include "pal/utf8_lenient.h"
#include "pal/shown_name.h"

namespace wizard {

std::wstring DropArea::text() const {
  switch (state_) {
    case kReady: return wizardString(172);
    case kProcessing: return wizardString(173);
    case kHovering: return wizardString(174);
    case kInitialising: return wizardString(176);
    default: return std::wstring();
  }
}

int DropArea::lineCount() const {
  const std::wstring shown = text();
  return shown.find(L'\n', 1) == std::wstring::npos ? 1 : 2;
}

void DropArea::dragEnter(std::size_t fileCount) {
  if (fileCount == 1) state_ = kHovering;
}

void DropArea::dragLeave() { state_ = kReady; }

namespace {

bool startsWithNoCase(const std::string& text, const char* prefix) {
  for (std::size_t i = 0; prefix[i] != '\0'; ++i) {
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

bool equalNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// One item of a drop: the local path it names (the file system's bytes), or why it names none.
struct DroppedItem {
  std::string path;
  std::wstring refusal;
  std::wstring named;  // the path, or the item, as text (for the log, which escapes it itself)
  std::wstring shown;  // the same as a person reads it in a box (PAL::shownName)
};

DroppedItem readItem(const std::string& uri, const std::string& localHost) {
  DroppedItem item;
  item.named = PAL::utf8ToWideLenient(uri);
  item.shown = PAL::shownName(item.named);
  if (!startsWithNoCase(uri, "file:")) {
    item.refusal = L"it is no local file";
    return item;
  }
  std::string rest = uri.substr(5);
  if (rest.compare(0, 2, "//") == 0) {
    const std::size_t slash = rest.find('/', 2);
    const std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    if (!host.empty() && !equalNoCase(host, "localhost") && !equalNoCase(host, localHost)) {
      item.refusal = L"it is on another computer";
      return item;
    }
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  }
  try {
    // The escapes give the name's own bytes (a Latin-1 name stays Latin-1); "#" or "?" would
    // begin a part of the address that names no file.
    if (!rest.empty() && rest[0] == '/') item.path = PAL::percentDecode(rest, false, "#?");
  } catch (const PAL::StrDecodeError&) {
    item.path.clear();
  }
  if (item.path.empty()) {
    item.refusal = L"it is no valid file address";
    return item;
  }
  item.named = PAL::fileNameToWide(item.path);
  item.shown = PAL::shownName(item.named);
  return item;
}

}  // namespace

DropArea::Drop DropArea::readDrop(const std::string& uriList, const std::string& localHost) {
  // A drop costs what is shown of it: the first items are read (decoded, checked), the rest
  // only counted, however many a drop brings (a file manager may give hundreds of thousands).
  std::vector<DroppedItem> items;
  std::size_t count = 0;
  std::size_t begin = 0;
  while (begin < uriList.size()) {
    std::size_t end = uriList.find('\n', begin);
    if (end == std::string::npos) end = uriList.size();
    std::size_t last = end;
    while (last > begin && (uriList[last - 1] == '\r' || uriList[last - 1] == '\0')) --last;
    const std::size_t first = begin;
    begin = end + 1;
    if (last == first || uriList[first] == '#') continue;
    if (++count <= kDroppedNamesLogged) items.push_back(readItem(uriList.substr(first, last - first), localHost));
  }
  Drop drop;
  if (items.empty()) return drop;
  if (count == 1 && items.front().refusal.empty()) {
    drop.file = items.front().path;
    return drop;
  }
  const std::wstring reason = count == 1 ? items.front().refusal : L"drop one file at a time";
  drop.notice = L"Not searched, " + reason + L":";
  const std::size_t shown = std::min(items.size(), kRefusedNamesShown);
  for (std::size_t i = 0; i < shown; ++i) drop.notice += L"\n" + items[i].shown;
  for (const DroppedItem& item : items)
    drop.refused.push_back(L"Not searched, " + (item.refusal.empty() ? reason : item.refusal) + L": " + item.named);
  const std::wstring more = std::to_wstring(count - shown);
  if (count > items.size()) {
    // The box says what the log holds: the first names, and how many more there were.
    drop.notice += L"\n" + fillPlaceholders(L"and %d more (the Log page names the first %d of the drop)",
                                             {more, std::to_wstring(items.size())});
    drop.refused.push_back(L"Not searched, " + reason + L": " + std::to_wstring(count - items.size()) +
                           L" more items of the drop, not listed");
  } else if (count > shown) {
    drop.notice += L"\n" + fillPlaceholders(L"and %d more (see the Log page)", {more});
  }
  return drop;
}

std::wstring serverProgressText(int32_t percent, int32_t state) {
  if (state == 6) return L"Try to communicate with server";
  if (state == 1) return fillPlaceholders(L"Progress %d", {std::to_wstring(percent)});
  return std::wstring();
}

}  // namespace wizard
