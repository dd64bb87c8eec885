#include "eng/multi_path.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "eng/path_functions.h"
#include "pal/assert_failure.h"
#include "pal/network_path.h"
#include "pal/percent_decode.h"
#include "pal/real_folder.h"
#include "pal/shown_name.h"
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
    const std::string resolved = PAL::realFolderOf(PAL::fileNameToBytes(folder.text()));
    if (!resolved.empty()) real = PAL::FilePath(PAL::fileNameToWide(resolved), PAL::FilePath::kNameSpacePosix, folder.locale());
    return real;
}

// True when the real folder `folder` (bytes) is `of` or holds it.
bool holdsOrIs(const std::string& folder, const std::string& of)
{
    if (folder == "/") return true;
    return of.compare(0, folder.size(), folder) == 0 && (of.size() == folder.size() || of[folder.size()] == '/');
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
    const PAL::FilePath realHomePath = realFolder(home);
    if (realHomePath.isEmpty()) return;  // not there: kept as made
    const std::string realHome = PAL::fileNameToBytes(realHomePath.text());
    if (full.nameSpace() != PAL::FilePath::kNameSpacePosix || full.isRelative()) return;
    // The real folder of every folder on the data path, found in one walk down it.
    std::string folders;
    for (std::size_t i = 0; i + 1 < full.segmentCount(); ++i) folders += "/" + PAL::fileNameToBytes(full.segment(i));
    std::vector<std::string> realAbove;
    PAL::realFolderOf(folders.empty() ? std::string("/") : folders, &realAbove);
    for (std::size_t names = 1; names <= full.segmentCount(); ++names) {
        // The folder above the last `names` names of the data path: the root, or the real
        // folder of its first segmentCount - names names (none when the walk stopped before).
        const std::size_t depth = full.segmentCount() - names;
        std::string real = "/";
        if (depth > 0) {
            if (depth > realAbove.size()) continue;
            real = realAbove[depth - 1];
        }
        if (!holdsOrIs(real, realHome)) continue;
        std::size_t realDepth = 0;
        for (std::size_t i = 1; i < real.size(); ++i) realDepth += real[i] == '/' ? 1 : 0;
        if (real.size() > 1) ++realDepth;
        PAL::FilePath made(full.nameSpace(), full.locale());
        for (std::size_t up = realDepth; up < realHomePath.segmentCount(); ++up)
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
        const EarlierReading reading = !m_madeFromRealFolder && goesUp(m_relative) ? readAsRecordedBefore(home, candidate)
                                                                                  : EarlierReading::kAsEveryBuild;
        if (reading == EarlierReading::kDecided) return;
        if (reading == EarlierReading::kAsEveryBuild && candidate.exists()) {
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

namespace {

// The path `file` (a local file path) names with its folder as the file system resolves it;
// empty when that folder cannot be resolved.
PAL::FilePath realFile(const PAL::FilePath& file)
{
    if (!isLocalPath(file) || file.segmentCount() == 0) return PAL::FilePath(PAL::FilePath::kNameSpacePosix, file.locale());
    PAL::FilePath folder = file;
    folder.removeLastSegment();
    PAL::FilePath real = realFolder(folder);
    if (!real.isEmpty()) real.append(PAL::FilePath(file.segment(file.segmentCount() - 1), real.nameSpace(), real.locale()));
    return real;
}

// What a move or copy of the tree holding the project and its data keeps, when the data file
// recorded at `recorded` is now at `reading` and the project's folder is `home`: a tree moved from
// one folder to another keeps every name below that folder, of the data path and of the project's
// alike. The first number is how many trailing names `reading` keeps of `recorded` with what lies
// before them in `reading` also lying above `home` (so that the project moved along); the second,
// how many names of `home` lie below that folder. {0, 0} when no such move leads there.
std::pair<std::size_t, std::size_t> keptByMove(const PAL::FilePath& reading, const PAL::FilePath& recorded,
                                               const PAL::FilePath& home)
{
    std::pair<std::size_t, std::size_t> kept{0, 0};
    if (reading.isEmpty() || recorded.isEmpty() || home.isEmpty() || reading.rootText() != home.rootText()) return kept;
    const std::size_t n = reading.segmentCount();
    const std::size_t m = recorded.segmentCount();
    std::size_t shared = 0;  // leading names of `reading` that `home` has too
    while (shared < n && shared < home.segmentCount() && reading.segment(shared) == home.segment(shared)) ++shared;
    for (std::size_t names = 1; names <= n && names <= m; ++names) {
        if (reading.segment(n - names) != recorded.segment(m - names)) break;
        if (n - names <= shared) kept = {names, home.segmentCount() - (n - names)};
    }
    return kept;
}

}  // namespace

// A relative path that steps up, read from a document without the real-folder instruction, was
// recorded by an earlier build: the first builds made it from the names as given and joined it as
// text (`../data/run.txt` beside a linked projects folder named the data beside the link), the
// later ones made it from real folders and joined it through the file system. Where the two
// readings name one file, or neither exists, nothing is in doubt: every build reads it alike. Where
// they differ, the recorded full path tells which file the project named, when it still names one
// of them. Otherwise the project was moved or copied (with its data, a backup beside the original,
// a snapshot mounted elsewhere): of the two, the reading is taken that such a move explains best,
// the one keeping more of the recorded path's trailing names below a folder that holds the
// project too (then more of the project's own names), as the file the saving build would find
// there. Where that file is there, it is opened; where it is gone, the recorded path is, when it
// is there, as every build opens it when the relative path finds nothing; where neither tells
// (the two explain the move alike) or the file is gone with the recorded path, the project names
// no file, and says why when its data are opened: it never opens the other reading's file.
MultiPath::EarlierReading MultiPath::readAsRecordedBefore(const PAL::FilePath& home, const PAL::FilePath& joined) {
    if (!isLocalPath(home) || !isLocalPath(joined)) return EarlierReading::kAsEveryBuild;
    PAL::FilePath asText = home;
    asText.append(PAL::FilePath(m_relative.text(), m_relative.nameSpace(), home.locale()));
    asText.normalize();
    const bool textThere = asText.exists();
    const bool joinedThere = joined.exists();
    if (!textThere && !joinedThere) return EarlierReading::kAsEveryBuild;
    if (asText == joined || sameFile(asText, joined)) return EarlierReading::kAsEveryBuild;
    const bool fullThere = isLocalPath(m_full) && m_full.exists();
    if (fullThere) {
        for (const PAL::FilePath* reading : {static_cast<const PAL::FilePath*>(&asText), &joined}) {
            if (!sameFile(*reading, m_full)) continue;
            m_resolved = *reading;
            return EarlierReading::kDecided;
        }
    }
    // Each reading as named and as the file system resolves it, against the recorded path in the
    // same form.
    const PAL::FilePath realHome = realFolder(home);
    const PAL::FilePath realFull = fullThere ? realFile(m_full) : PAL::FilePath(PAL::FilePath::kNameSpacePosix);
    const auto kept = [&](const PAL::FilePath& reading) {
        return std::max(keptByMove(reading, m_full, home), keptByMove(realFile(reading), realFull, realHome));
    };
    const auto keptText = kept(asText);
    const auto keptJoined = kept(joined);
    const PAL::FilePath* taken = keptText > keptJoined ? &asText : keptJoined > keptText ? &joined : nullptr;
    if (taken != nullptr && (taken == &asText ? textThere : joinedThere)) {
        m_resolved = *taken;
        return EarlierReading::kDecided;
    }
    if (taken != nullptr && fullThere) return EarlierReading::kRecordedPath;
    const auto shown = [](const PAL::FilePath& path) { return PAL::shownName(path.text()); };
    const std::wstring why = taken == nullptr ? L"the recorded path " + shown(m_full) + L" tells neither apart"
                                              : L"the recorded path " + shown(m_full) + L" leads to the one that is not there";
    m_disagreement = L"the project was saved by an earlier version, and its relative path " + shown(m_relative) +
                     L" names " + shown(asText) + (textThere ? L"" : L" (not there)") +
                     L" joined as text, as the first versions joined it, but " + shown(joined) +
                     (joinedThere ? L"" : L" (not there)") +
                     L" joined through the file system, as later versions join it; " + why +
                     L", so no file is opened. Add the data file to the project again to record which one it is";
    return EarlierReading::kDecided;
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
