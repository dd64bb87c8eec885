#include "eng/multi_path.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "eng/path_functions.h"
#include "pal/assert_failure.h"
#include "pal/network_path.h"
#include "pal/percent_decode.h"
#include "pal/utf8_lenient.h"
#include "pal/windows_error.h"
#include "xml_utils/writer.h"

namespace raxoeng {

namespace {

const char* const kSource = "multi_path";

// Mapped drives through the network provider, local disks through this computer's
// ordinary and special shares.
const uint32_t kUniversalFlags = PAL::kAllowDiskShares | PAL::kAllowSpecialDiskShares;

// The folder `folder` names as the file system resolves it (links and ".." followed, as the
// kernel follows them when it opens a name below it); empty when it cannot be resolved.
PAL::FilePath realFolder(const PAL::FilePath& folder)
{
    PAL::FilePath real(PAL::FilePath::kNameSpacePosix, folder.locale());
    if (folder.nameSpace() != PAL::FilePath::kNameSpacePosix || folder.isRelative()) return real;
    std::unique_ptr<char, void (*)(void*)> resolved(::realpath(PAL::fileNameToBytes(folder.text()).c_str(), nullptr),
                                                    &std::free);
    if (resolved) real = PAL::FilePath(PAL::fileNameToWide(resolved.get()), PAL::FilePath::kNameSpacePosix, folder.locale());
    return real;
}

bool goesUp(const PAL::FilePath& path)
{
    for (std::size_t i = 0; i < path.segmentCount(); ++i) {
        const std::wstring& segment = path.segment(i);
        if (segment == L".." || segment == L"." || segment.empty()) return true;
    }
    return false;
}

// The file that `home` joined with `relative` names. The file system resolves ".." after the
// home (which may be reached through a link), so the join is never folded as text: a path
// that steps up has its folder resolved by the file system and keeps its last name as
// recorded; any other is the home and the relative path's names as given.
PAL::FilePath joinRelative(const PAL::FilePath& home, const PAL::FilePath& relative)
{
    PAL::FilePath inside(relative.text(), relative.nameSpace(), home.locale());
    inside.setNameSpace(home.nameSpace());
    PAL::FilePath candidate = home;
    candidate.append(inside);
    if (!goesUp(inside) || candidate.segmentCount() == 0) return candidate;
    PAL::FilePath folder = candidate;
    folder.removeLastSegment();
    PAL::FilePath real = realFolder(folder);
    if (real.isEmpty()) return candidate;  // nothing there to resolve: the name as given
    real.append(PAL::FilePath(candidate.segment(candidate.segmentCount() - 1), real.nameSpace(), real.locale()));
    return real;
}

bool isAncestorOrSame(const PAL::FilePath& folder, const PAL::FilePath& of)
{
    if (folder.segmentCount() > of.segmentCount() || folder.rootText() != of.rootText()) return false;
    for (std::size_t i = 0; i < folder.segmentCount(); ++i)
        if (folder.segment(i) != of.segment(i)) return false;
    return true;
}

// `full` relative to the folder `home`, as the file system will join it again from the home's
// real folder. Where it has to step up, it steps up from the folder the file system resolves for
// the home (a home reached through a link steps up from the link's target), to the nearest folder
// on the data file's own path whose real folder lies above the home's, and goes down from there
// by the data path's names as given: the data's own links (a data folder linked to an
// instrument's share) stay in the path, so the project finds its data wherever the tree holding
// both is moved.
void relativeTo(const PAL::FilePath& full, const PAL::FilePath& home, PAL::FilePath& relative)
{
    // A ".." the file system could not resolve (a folder on the way is missing) would be folded
    // as text here, and name another file after a link: no relative path, the full one holds.
    if ((full.rootText().empty() && goesUp(full)) || (home.rootText().empty() && goesUp(home))) {
        relative.clear();
        return;
    }
    makeRelativePath(full, home, relative);
    if (relative.isEmpty() || !goesUp(relative) || full.segmentCount() == 0) return;
    const PAL::FilePath realHome = realFolder(home);
    if (realHome.isEmpty()) return;  // not there: kept as made
    PAL::FilePath above = full;
    for (std::size_t names = 1; above.segmentCount() > 0; ++names) {
        above.removeLastSegment();
        const PAL::FilePath realAbove = realFolder(above);
        if (realAbove.isEmpty() || !isAncestorOrSame(realAbove, realHome)) continue;
        PAL::FilePath made(full.nameSpace(), full.locale());
        for (std::size_t up = realAbove.segmentCount(); up < realHome.segmentCount(); ++up)
            made.append(PAL::FilePath(L"..", full.nameSpace(), full.locale()));
        for (std::size_t i = full.segmentCount() - names; i < full.segmentCount(); ++i)
            made.append(PAL::FilePath(full.segment(i), full.nameSpace(), full.locale()));
        relative = made;
        return;
    }
}

// True when both paths name one existing file.
bool sameFile(const PAL::FilePath& a, const PAL::FilePath& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(PAL::fileNameToBytes(a.text()).c_str(), &first) == 0 &&
           ::stat(PAL::fileNameToBytes(b.text()).c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool isLocalPath(const PAL::FilePath& path)
{
    return path.nameSpace() == PAL::FilePath::kNameSpacePosix && !path.isRelative() && !path.isEmpty();
}

}  // namespace

const wchar_t kFileNameBytesInstruction[] = L"fileNameBytes";
const wchar_t kRealFolderInstruction[] = L"relativeToRealFolder";

std::wstring storedTextReadBack(const std::wstring& text, bool attribute)
{
    const std::wstring written = xmlu::storableText(text);
    std::wstring out;
    out.reserve(written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        wchar_t c = written[i];
        if (c == L'\r') {
            if (i + 1 < written.size() && written[i + 1] == L'\n') ++i;
            c = L'\n';
        }
        if (attribute && (c == L'\t' || c == L'\n')) c = L' ';
        out += c;
    }
    return out;
}

bool isWindowsStoredPath(const std::wstring& fullText)
{
    if (fullText.empty()) return true;  // nothing tells: read as every build has read it
    const auto separator = [](wchar_t c) { return c == L'/' || c == L'\\'; };
    if (fullText[0] != L'/') return true;  // a drive, "\\host", a "\" root
    return fullText.size() >= 2 && separator(fullText[1]);  // "//host" or "/\host"
}

namespace {

bool isXmlBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

// True when a reader of the instruction's first form would take `text`'s bytes and then open
// another file: it trims the bytes (a blank, tab, CR or LF at either end) and splits a path of
// this machine at a "\".
bool misreadByFirstForm(const std::wstring& text, bool backslashIsByte)
{
    if (isXmlBlank(text.front()) || isXmlBlank(text.back())) return true;
    return backslashIsByte && text.find(L'\\') != std::wstring::npos;
}

// True when a reader of the "path" element may not make `text` again out of what the writer
// writes for it: XML changes it (bytes that are no UTF-8, controls and U+FFFE as U+FFFD, CR
// and CR LF as LF, in an attribute TAB and LF as a space), a reader trims it (a blank at
// either end), or a "\" in a path of this machine may be taken for a Windows separator.
bool mayNotReadBack(const std::wstring& text, bool attribute, bool backslashIsByte)
{
    if (text.empty()) return false;
    return storedTextReadBack(text, attribute) != text || misreadByFirstForm(text, backslashIsByte);
}

}  // namespace

const wchar_t kFileNameBytesSecondForm[] = L"version=\"2\"";

std::wstring fileNameBytesData(const std::wstring& relative, const std::wstring& full, const std::wstring& network)
{
    const bool posix = !isWindowsStoredPath(full);
    const struct {
        const wchar_t* name;
        const std::wstring* text;
        bool attribute;
        bool backslashIsByte;
    } forms[] = {{L"relativeWin", &relative, false, posix}, {L"fullWin", &full, false, posix}, {L"alt", &network, true, false}};
    std::wstring data;
    bool secondForm = false;
    for (const auto& form : forms) {
        if (!mayNotReadBack(*form.text, form.attribute, form.backslashIsByte)) continue;
        secondForm = secondForm || misreadByFirstForm(*form.text, form.backslashIsByte);
        if (!data.empty()) data += L' ';
        data += form.name;
        data += L"=\"";
        const std::string escaped = PAL::percentEncode(PAL::fileNameToBytes(*form.text));  // ASCII only
        data.append(escaped.begin(), escaped.end());
        data += L'"';
    }
    if (secondForm) data = kFileNameBytesSecondForm + (L' ' + data);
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
    relativeTo(full, home, relative);
    m_full = full;
    m_network = network;
    m_relative = relative;
    m_madeFromRealFolder = true;
    resolve(home);
}

void MultiPath::resolve(const PAL::FilePath& home) {
    m_resolved.clear();
    m_disagreement.clear();
    PAL::FilePath candidate(m_full.nameSpace());
    if (!m_relative.isEmpty() && m_relative.isRelative() && !home.isEmpty()) {
        candidate = joinRelative(home, m_relative);
        if (!m_madeFromRealFolder && goesUp(m_relative) && resolveAsRecordedBefore(home, candidate)) return;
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

// A relative path that steps up, read from a document without the real-folder instruction, was
// recorded by an earlier build: the builds before the one that joined it through the file system
// made it from the names as given and joined it as text (`../data/run.txt` beside a linked
// projects folder named the data beside the link), the later ones made and joined it through the
// file system. Where the two readings name one file, or neither exists, nothing is in doubt
// (false: resolved as usual). Where they differ, the recorded full path tells which file the
// project named; where it is gone (the project moved with its data) and one reading alone finds
// a file, that is the file. Otherwise (both find a file, or the full path names a third) the
// project names no file, and says why when its data are opened: it never opens the other.
bool MultiPath::resolveAsRecordedBefore(const PAL::FilePath& home, const PAL::FilePath& joined) {
    if (!isLocalPath(home) || !isLocalPath(joined)) return false;
    PAL::FilePath asText = home;
    asText.append(PAL::FilePath(m_relative.text(), m_relative.nameSpace(), home.locale()));
    asText.normalize();
    const bool textThere = asText.exists();
    const bool joinedThere = joined.exists();
    if (!textThere && !joinedThere) return false;
    if (asText == joined || sameFile(asText, joined)) return false;
    const bool fullThere = isLocalPath(m_full) && m_full.exists();
    if (fullThere) {
        for (const PAL::FilePath* reading : {static_cast<const PAL::FilePath*>(&asText), &joined}) {
            if (!sameFile(*reading, m_full)) continue;
            m_resolved = *reading;
            return true;
        }
    }
    if (!fullThere && textThere != joinedThere) {
        m_resolved = textThere ? asText : joined;
        return true;
    }
    const auto shown = [](const PAL::FilePath& path) { return PAL::fileNameForDisplay(path.text()); };
    m_disagreement = L"the project was saved by an earlier version, and its relative path " + shown(m_relative) +
                     L" names " + shown(asText) + (textThere ? L"" : L" (not there)") +
                     L" joined as text, as the first versions joined it, but " + shown(joined) +
                     (joinedThere ? L"" : L" (not there)") +
                     L" joined through the file system, as later versions join it; the recorded path names "
                     L"neither of them, so no file is opened. Add the data file to the project again to record "
                     L"which one it is";
    return true;
}

void MultiPath::rebase(const PAL::FilePath& home) {
    PAL::FilePath relative(m_full.nameSpace());
    relativeTo(m_full, home, relative);
    m_relative = relative;
    m_madeFromRealFolder = true;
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
    if (m_madeFromRealFolder && !m_relative.isEmpty() && goesUp(m_relative)) {
        writer.processingInstruction(kRealFolderInstruction);
        writer.endProcessingInstruction();
    }
    writer.endElement();
}

PAL::FilePath storedRelativePath(const std::wstring& text, const std::wstring& fullText) {
    if (!isWindowsStoredPath(fullText)) return PAL::FilePath(text, PAL::FilePath::kNameSpacePosix);
    PAL::FilePath path(text, PAL::FilePath::kNameSpaceWindows);
    if (path.isRelative()) path.setNameSpace(PAL::FilePath::kNameSpacePosix);
    return path;
}

PAL::FilePath storedFullPath(const std::wstring& text) {
    return PAL::FilePath(text, isWindowsStoredPath(text) ? PAL::FilePath::kNameSpaceWindows : PAL::FilePath::kNameSpacePosix);
}

PAL::FilePath storedNetworkPath(const std::wstring& text) {
    return PAL::FilePath(text, PAL::FilePath::kNameSpaceWindows);
}

}  // namespace raxoeng
