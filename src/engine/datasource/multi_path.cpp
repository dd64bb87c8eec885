#include "eng/multi_path.h"

#include "eng/path_functions.h"
#include "pal/assert_failure.h"
#include "pal/network_path.h"
#include "pal/percent_decode.h"
#include "pal/str_util.h"
#include "pal/utf8_lenient.h"
#include "pal/windows_error.h"
#include "xml_utils/writer.h"

namespace raxoeng {

namespace {

const char* const kSource = "multi_path";

// Mapped drives through the network provider, local disks through this computer's
// ordinary and special shares.
const uint32_t kUniversalFlags = PAL::kAllowDiskShares | PAL::kAllowSpecialDiskShares;

// The home joined with a relative path, in the home's namespace, normalised.
PAL::FilePath joinRelative(const PAL::FilePath& home, const PAL::FilePath& relative)
{
    PAL::FilePath inside(relative.text(), relative.nameSpace(), home.locale());
    inside.setNameSpace(home.nameSpace());
    PAL::FilePath candidate = home;
    candidate.append(inside);
    candidate.normalize();
    return candidate;
}

// True when `name` holds a unit that stands for a byte that is no UTF-8.
bool holdsByteOfNoUtf8(const std::wstring& name)
{
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (PAL::isFileNameByteUnit(name, i)) return true;
    }
    return false;
}

}  // namespace

const wchar_t kFileNameBytesInstruction[] = L"fileNameBytes";

std::wstring fileNameBytesData(const std::wstring& relative, const std::wstring& full, const std::wstring& network)
{
    const std::pair<const wchar_t*, const std::wstring*> forms[] = {
        {L"relativeWin", &relative}, {L"fullWin", &full}, {L"alt", &network}};
    std::wstring data;
    for (const auto& [name, text] : forms) {
        if (!holdsByteOfNoUtf8(*text)) continue;
        if (!data.empty()) data += L' ';
        data += name;
        data += L"=\"";
        const std::string escaped = PAL::percentEncode(PAL::fileNameToBytes(*text));  // ASCII only
        data.append(escaped.begin(), escaped.end());
        data += L'"';
    }
    return data;
}

MultiPath::MultiPath()
    : m_relative(PAL::FilePath::kNameSpaceWindows),
      m_full(PAL::FilePath::kNameSpaceWindows),
      m_network(PAL::FilePath::kNameSpaceWindows),
      m_resolved(PAL::FilePath::kNameSpaceWindows) {}

void MultiPath::assign(const PAL::FilePath& path, const PAL::FilePath& home) {
    const PAL::FilePath full = makeAbsolutePath(path);
    PAL::FilePath network(PAL::FilePath::kNameSpaceWindows);
    if (!full.hasHost()) {
        try {
            network = PAL::toUniversalPath(full, kUniversalFlags);
        } catch (const PAL::WindowsError&) {
            network.clear();  // the file lies on no share: no network form
        }
    }
    PAL::FilePath relative(full.nameSpace());
    makeRelativePath(full, home, relative);
    m_full = full;
    m_network = network;
    m_relative = relative;
    resolve(home);
}

void MultiPath::resolve(const PAL::FilePath& home) {
    m_resolved.clear();
    PAL::FilePath candidate(m_full.nameSpace());
    if (!m_relative.isEmpty() && m_relative.isRelative() && !home.isEmpty()) {
        candidate = joinRelative(home, m_relative);
        if (candidate.exists()) {
            m_resolved = candidate;
            return;
        }
    }
    if (m_network.isEmpty()) {
        if (!m_full.isEmpty()) candidate = m_full;
    } else {
        if (m_full.isEmpty()) throw PAL::AssertFailure(L"Missing primary path", __LINE__, kSource);
        if (m_full.hasHost()) throw PAL::AssertFailure(L"Primary path not local", __LINE__, kSource);
        if (m_full.exists()) {
            candidate = m_full;
        } else {
            try {
                candidate = PAL::toLocalPath(m_network);
            } catch (const PAL::WindowsError&) {
                candidate = m_network;
            }
        }
    }
    if (!candidate.isEmpty()) m_resolved = candidate;
}

void MultiPath::rebase(const PAL::FilePath& home) {
    PAL::FilePath relative(m_full.nameSpace());
    makeRelativePath(m_full, home, relative);
    m_relative = relative;
    resolve(home);
}

void MultiPath::writeXml(xmlu::XmlWriter& writer) const {
    writer.startElement(L"path");
    writer.textElement(L"relativeWin", m_relative.text());
    writer.startElement(L"fullWin").attribute(L"alt", m_network.text());
    writer.characters(m_full.text());
    writer.endElement();
    const std::wstring bytes = fileNameBytesData(m_relative.text(), m_full.text(), m_network.text());
    if (!bytes.empty()) {
        writer.processingInstruction(kFileNameBytesInstruction);
        writer.characters(bytes);
        writer.endProcessingInstruction();
    }
    writer.endElement();
}

PAL::FilePath storedRelativePath(const std::wstring& text) {
    PAL::FilePath path(PAL::trim(text), PAL::FilePath::kNameSpaceWindows);
    if (path.isRelative()) path.setNameSpace(PAL::FilePath::kNameSpacePosix);
    return path;
}

PAL::FilePath storedFullPath(const std::wstring& text) {
    const std::wstring trimmed = PAL::trim(text);
    const bool local = trimmed.size() >= 1 && trimmed[0] == L'/' && trimmed.compare(0, 2, L"//") != 0 &&
                       trimmed.find(L'\\') == std::wstring::npos;
    return PAL::FilePath(trimmed, local ? PAL::FilePath::kNameSpacePosix : PAL::FilePath::kNameSpaceWindows);
}

PAL::FilePath storedNetworkPath(const std::wstring& text) {
    return PAL::FilePath(PAL::trim(text), PAL::FilePath::kNameSpaceWindows);
}

}  // namespace raxoeng
