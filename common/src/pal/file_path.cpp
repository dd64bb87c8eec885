/*
 * Splits a path text into host, volume and segments and rebuilds the text on demand. assign()
 * picks the parser for the convention; both parsers start from clear(), take off the root and
 * leave the rest to splitSegments(). Later changes empty the cached text through touch(), and
 * text() fills it again from buildText(). Comparing or combining two paths needs the same
 * convention and locale on both sides. The static functions at the end ask the system for folders,
 * and absoluteName() among them works on plain bytes without building a FilePath.
 */
#include "pal/file_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "pal/assert_failure.h"
#include "pal/code_cvt.h"
#include "pal/real_folder.h"
#include "pal/str_code_cvt_error.h"
#include "pal/str_util.h"
#include "pal/utf8_lenient.h"
#include "pal/system_error.h"

namespace PAL {
namespace {

// Source name reported with the failures of this file.
const char* const kSource = "file";

// Being [[noreturn]], it lets separators() and separator() end on a call to it without returning a
// value.
[[noreturn]] void fail(const wchar_t* text, int line) { throw AssertFailure(text, line, kSource); }

bool isKnownNameSpace(int32_t nameSpace) {
    return nameSpace == FilePath::kNameSpaceWindows || nameSpace == FilePath::kNameSpacePosix;
}

bool isSeparatorOf(wchar_t c, const std::wstring& separators) {
    return separators.find(c) != std::wstring::npos;
}

}  // namespace

// The locale is built once, on first use; later calls copy it, so a change of the environment
// after that has no effect.
std::locale FilePath::userDefaultLocale() {
    static const std::locale userLocale = [] {
        try {
            return std::locale("");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    return userLocale;
}

FilePath::FilePath(int32_t nameSpace, const std::locale& loc) : locale_(loc) {
    setNameSpace(nameSpace);
}

FilePath::FilePath(const std::wstring& text, int32_t nameSpace, const std::locale& loc)
    : locale_(loc) {
    assign(text, nameSpace);
}

void FilePath::assign(const std::wstring& text, int32_t nameSpace) {
    // The default must be mapped before the check, which rejects 0. The check in turn comes before
    // the member is set, so an unknown number leaves the path unchanged.
    if (nameSpace == kNameSpaceDefault) nameSpace = kNameSpaceWindows;
    if (!isKnownNameSpace(nameSpace)) fail(L"Unknown FS namespace", 139);
    nameSpace_ = nameSpace;
    // A name is the bytes the file system holds: "run.mzXML " and "run.mzXML" are two files.
    if (nameSpace_ == kNameSpaceWindows)
        parseWindows(text);
    else
        parsePosix(text);
}

// Convention and locale survive; the rest returns to the empty relative path.
void FilePath::clear() {
    host_.clear();
    volume_.clear();
    segments_.clear();
    relative_ = true;
    touch();
}

void FilePath::setNameSpace(int32_t nameSpace) {
    // Tested even when the convention would not change, so an absolute path is refused in either
    // case. A relative path has no host or volume, and its segments are merely joined differently:
    // "a\b" becomes "a/b".
    if (!relative_) fail(L"Path must be relative", 277);
    if (nameSpace == kNameSpaceDefault) nameSpace = kNameSpaceWindows;
    if (nameSpace == nameSpace_) return;
    nameSpace_ = nameSpace;
    touch();
}

// Makes the path absolute, even with an empty `host`. A relative path may gain a root only while
// it has no segments.
void FilePath::setHost(const std::wstring& host) {
    if (relative_ && !isEmpty()) fail(L"Assigning hostname to relative path", 309);
    host_ = host;
    relative_ = false;
    touch();
}

// Follows the rule of setHost(). Whichever of the two runs first makes the path absolute, so they
// can be called in either order.
void FilePath::setVolume(const std::wstring& volume) {
    if (relative_ && !isEmpty()) fail(L"Assigning volume to relative path", 341);
    volume_ = volume;
    relative_ = false;
    touch();
}

bool FilePath::hasHost() const { return nameSpace_ == kNameSpaceWindows && !host_.empty(); }

// Looks at the parts only, not at the relative flag: a path parsed from "/" is absolute and still
// counts as empty.
bool FilePath::isEmpty() const { return host_.empty() && volume_.empty() && segments_.empty(); }

std::wstring FilePath::separators() const {
    if (nameSpace_ == kNameSpaceWindows) return L"\\/";
    if (nameSpace_ == kNameSpacePosix) return L"/";
    fail(L"Unknown FS namespace", 896);
}

wchar_t FilePath::separator() const {
    if (nameSpace_ == kNameSpaceWindows) return L'\\';
    if (nameSpace_ == kNameSpacePosix) return L'/';
    fail(L"Unknown FS namespace", 917);
}

// Gives the root without its closing separator: host "srv" and volume "data" become "\\srv\data",
// and volume "C:" alone stays "C:". A POSIX root is the empty text here; its "/" comes from
// rootWithSeparator().
std::wstring FilePath::rootText() const {
    if (nameSpace_ == kNameSpacePosix) {
        if (!host_.empty()) fail(L"Hostname not empty", 391);
        if (!volume_.empty()) fail(L"Volume not empty", 393);
        return std::wstring();
    }
    if (nameSpace_ != kNameSpaceWindows) fail(L"Unknown FS namespace", 917);
    if (host_.empty()) return volume_;
    std::wstring root = L"\\\\" + host_;
    if (!volume_.empty()) root += L"\\" + volume_;
    return root;
}

std::wstring FilePath::rootWithSeparator() const {
    std::wstring root = rootText();
    // Without this test a relative "a" would be written as the absolute "\a".
    if (!relative_) root += separator();
    return root;
}

const std::wstring& FilePath::text() const {
    // An empty cache means "not built yet", so a path whose text is empty is built again on each
    // call. The returned reference points into the cache, and the next change of the path alters
    // it.
    if (cachedText_.empty()) cachedText_ = buildText();
    return cachedText_;
}

std::wstring FilePath::buildText() const {
    const wchar_t sep = separator();
    if (segments_.empty()) {
        if (host_.empty() && volume_.empty()) return std::wstring();
        return rootWithSeparator();
    }
    const std::wstring root = rootText();
    if (!root.empty() && relative_) fail(L"Relative path with volume", 853);
    std::wstring text = rootWithSeparator();
    // Separators go only between segments because the root brings its own: "C:\" with "a" and "b"
    // gives "C:\a\b".
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        if (i != 0) text += sep;
        text += segments_[i];
    }
    return text;
}

bool FilePath::exists() const {
    const std::string name = fileNameToBytes(text());
    struct stat info;
    return !name.empty() && ::stat(name.c_str(), &info) == 0;
}

bool FilePath::textEquals(const std::wstring& a, const std::wstring& b, int32_t nameSpace,
                          const FilePath& caseFolder) {
    if (nameSpace == kNameSpacePosix) return a == b;
    if (nameSpace != kNameSpaceWindows) fail(L"Unknown FS namespace", 37);
    // Unequal lengths settle the answer before the locale is consulted. Of `caseFolder` only the
    // locale is used, never its path.
    if (a.size() != b.size()) return false;
    return toLowerCompare(a, b, caseFolder.locale_) == 0;
}

bool FilePath::operator==(const FilePath& other) const {
    if (nameSpace_ != other.nameSpace_ || relative_ != other.relative_) return false;
    if (locale_ != other.locale_) return false;
    // The text alone does not prove equality: host "srv" with segments "x" and "y", and host "srv"
    // with volume "x" and segment "y", both read "\\srv\x\y". The sizes of the parts tell them
    // apart.
    if (host_.size() != other.host_.size() || volume_.size() != other.volume_.size()) return false;
    if (segments_.size() != other.segments_.size()) return false;
    return textEquals(text(), other.text(), nameSpace_, *this);
}

bool FilePath::sameRoot(const FilePath& other) const {
    // A relative path has no root to share, so even two equal relative paths give false.
    if (relative_ || other.relative_) return false;
    if (nameSpace_ != other.nameSpace_ || locale_ != other.locale_) return false;
    if (host_.size() != other.host_.size() || volume_.size() != other.volume_.size()) return false;
    return textEquals(rootWithSeparator(), other.rootWithSeparator(), nameSpace_, *this);
}

// The three checks come before the first change, so a refused path leaves this one as it was.
// Segments are added as they are; folding "." and ".." is left to normalize().
FilePath& FilePath::append(const FilePath& relative) {
    if (!relative.relative_) fail(L"Appending non-relative path", 175);
    if (relative.nameSpace_ != nameSpace_) fail(L"Namespace mismatch", 177);
    if (relative.locale_ != locale_) fail(L"Locale mismatch", 179);
    segments_.reserve(segments_.size() + relative.segments_.size());
    segments_.insert(segments_.end(), relative.segments_.begin(), relative.segments_.end());
    touch();
    return *this;
}

FilePath& FilePath::append(const std::wstring& text, int32_t nameSpace) {
    // Parsing with this path's own locale makes the locale check pass. The default namespace means
    // Windows, so a POSIX path needs kNameSpacePosix passed here or the call ends in "Namespace
    // mismatch".
    return append(FilePath(text, nameSpace, locale_));
}

void FilePath::removeLastSegment() {
    if (segments_.empty()) fail(L"No segments left", 263);
    segments_.pop_back();
    touch();
}

// Folds by text alone, without asking the file system about links. In an absolute path a ".." at
// the root is dropped, since the root has no parent: "/../a/./b" becomes "/a/b". The leading ".."
// of a relative path such as "../a" is kept, because what it leads to is not known.
void FilePath::normalize() {
    std::vector<std::wstring> kept;
    kept.reserve(segments_.size());
    bool mayGoUp = !relative_;
    for (const auto& segment : segments_) {
        if (segment.empty() || segment == L".") continue;
        if (segment == L"..") {
            if (!mayGoUp)
                kept.push_back(segment);
            else if (!kept.empty())
                kept.pop_back();
            continue;
        }
        kept.push_back(segment);
        mayGoUp = true;
    }
    segments_.swap(kept);
    touch();
}

FilePath FilePath::relativeTo(const FilePath& base, bool baseIsFolder) const {
    if (base.nameSpace_ != nameSpace_) fail(L"Namespace mismatch", 565);
    if (base.locale_ != locale_) fail(L"Locale mismatch", 567);
    if (relative_ || base.relative_) fail(L"Absolute paths required", 569);
    // No run of ".." leads from one volume or host to another, so "C:" and "D:" paths cannot be
    // related.
    if (!sameRoot(base)) fail(L"No common root path", 571);

    // Copies are normalised because the number of ".." is counted from segments; a leftover "." in
    // the base would add one too many.
    FilePath self(*this);
    self.normalize();
    FilePath from(base);
    from.normalize();
    std::vector<std::wstring> baseSegments = from.segments_;
    const std::vector<std::wstring>& own = self.segments_;
    // A base that names a file counts from its folder, so the file name goes. A base that is only
    // a root has none to drop.
    if (!baseIsFolder) {
        if (baseSegments.empty()) fail(L"Empty file name", 588);
        baseSegments.pop_back();
    }

    // The whole leading run of equal folders is common, as commonPath finds it: comparing only
    // the folders at the same depth would take "T/b/study" for "T/a/study" and name another
    // file ("run.txt" for "../../b/study/run.txt").
    std::size_t common = 0;
    const std::size_t most = std::min(baseSegments.size(), own.size());
    while (common < most && textEquals(baseSegments[common], own[common], nameSpace_, *this)) ++common;
    FilePath result(nameSpace_, locale_);
    // With base "/d/x/y" and this path "/d/z/f", one segment is common, so 3 - 1 = 2 ".." are
    // written, followed by "z" and "f": "../../z/f". Two equal paths leave an empty relative path.
    result.segments_.assign(baseSegments.size() - common, L"..");
    result.segments_.insert(result.segments_.end(), own.begin() + common, own.end());
    return result;
}

// Compares from the root downwards and stops at the first difference, so segments count only when
// host and volume agree. The result keeps this path's spelling. Nothing is normalised: "a/./b" and
// "a/b" share only "a". A relative and an absolute path share nothing and give an empty relative
// path.
FilePath FilePath::commonPath(const FilePath& other) const {
    if (other.nameSpace_ != nameSpace_) fail(L"Namespace mismatch", 639);
    if (other.locale_ != locale_) fail(L"Locale mismatch", 641);
    FilePath result(nameSpace_, locale_);
    if (relative_ != other.relative_) return result;
    result.relative_ = relative_;
    if (!textEquals(host_, other.host_, nameSpace_, *this)) return result;
    result.host_ = host_;
    if (!textEquals(volume_, other.volume_, nameSpace_, *this)) return result;
    result.volume_ = volume_;
    const std::size_t count = std::min(segments_.size(), other.segments_.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (!textEquals(segments_[i], other.segments_[i], nameSpace_, *this)) break;
        result.segments_.push_back(segments_[i]);
    }
    return result;
}

// Tells the root forms apart by the first two characters; a text that fits none of them is
// relative. "\\srv\data\a\b" gives host "srv", volume "data" and segments "a" and "b".
void FilePath::parseWindows(const std::wstring& text) {
    clear();
    if (text.empty()) return;
    const std::wstring seps = separators();
    const auto isSep = [&](wchar_t c) { return isSeparatorOf(c, seps); };
    std::size_t pos = 0;
    if (text.size() >= 2 && isSep(text[0]) && isSep(text[1])) {
        relative_ = false;
        pos = 2;
        if (text.size() > 2) {
            std::size_t end = text.find_first_of(seps, pos);
            if (end == std::wstring::npos) end = text.size();
            host_ = text.substr(pos, end - pos);
            if (host_ == L"?") {
                // Must come before the throw, since the absolute flag and the host are already set
                // by now.
                clear();
                fail(L"Path extensions not supported", 739);
            }
            // Steps over the separator only if there is one; at the end of the text `pos` stays at
            // its size, and no volume or segment follows.
            pos = end < text.size() ? end + 1 : end;
            if (pos < text.size()) {
                end = text.find_first_of(seps, pos);
                if (end == std::wstring::npos) end = text.size();
                volume_ = text.substr(pos, end - pos);
                pos = end < text.size() ? end + 1 : end;
            }
        }
    } else if (text.size() >= 2 && text[1] == L':') {
        volume_ = text.substr(0, 2);
        relative_ = false;
        pos = 2;
        // The separator belongs to the root; left in place it would produce an empty first
        // segment.
        if (pos < text.size() && isSep(text[pos])) ++pos;
    } else if (isSep(text[0])) {
        // A single leading separator makes the path absolute without naming a host or volume.
        relative_ = false;
        pos = 1;
    }
    splitSegments(text, pos);
}

void FilePath::parsePosix(const std::wstring& text) {
    clear();
    if (text.empty()) return;
    std::size_t pos = 0;
    if (text[0] == L'/') {
        relative_ = false;
        pos = 1;
    }
    splitSegments(text, pos);
}

// Doubled separators leave an empty segment, which stays until normalize() removes it: "a//b"
// gives "a", "" and "b". A separator at the very end adds none.
void FilePath::splitSegments(const std::wstring& text, std::size_t start) {
    if (start >= text.size()) return;
    const std::wstring seps = separators();
    std::size_t pieces = 1;
    // The last character is left out because a separator there opens no new segment: "a/b/" counts
    // 2 pieces.
    for (std::size_t i = start; i + 1 < text.size(); ++i)
        if (isSeparatorOf(text[i], seps)) ++pieces;
    segments_.reserve(pieces);
    std::size_t pos = start;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of(seps, pos);
        if (end == std::wstring::npos) end = text.size();
        segments_.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    touch();
}

FilePath FilePath::currentDirectory() {
    std::vector<char> buffer(261);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE means that the buffer is too small, and the size doubles from 261 to 522, 1044
        // and so on. Any other error would not go away with more room.
        if (errno != ERANGE) throw SystemError(errno, 955, kSource);
        buffer.resize(buffer.size() * 2);
    }
    return FilePath(fileNameToWide(buffer.data()), kNameSpacePosix, userDefaultLocale());
}

std::string FilePath::absoluteName(const std::string& name) {
    std::string folder;
    if (name.empty() || name[0] != '/') {
        // A working folder that cannot be named (removed, say): the name stays as given, and
        // nothing is thrown (the wizard's start takes its command line through here).
        char* working = ::getcwd(nullptr, 0);
        if (working == nullptr) return name;
        folder = working;
        std::free(working);
        // Each part brings its own "/", so a root kept here would start the result with "//".
        if (folder == "/") folder.clear();
    }
    std::vector<std::string> parts;
    std::size_t lastUp = 0;  // parts up to and including the last ".."
    // `begin` may equal the size, which yields one empty last piece that is skipped; the step to
    // end + 1 then ends the loop.
    for (std::size_t begin = 0; begin <= name.size();) {
        std::size_t end = name.find('/', begin);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(begin, end - begin);
        begin = end + 1;
        if (part.empty() || part == ".") continue;
        parts.push_back(std::move(part));
        // `part` has been moved from, so the stored string is tested.
        if (parts.back() == "..") lastUp = parts.size();
    }
    std::string upTo = folder;
    // For "a/link/../x" in "/w", lastUp is 3 and this builds "/w/a/link/..". If link leads to
    // "/d/e", that resolves to "/d", and adding the remaining "x" gives "/d/x".
    for (std::size_t i = 0; i < lastUp; ++i) upTo += "/" + parts[i];
    std::string result = folder;
    std::size_t from = 0;
    if (lastUp > 0) {
        // Walked once from the root: realpath asks again for every leading part of a name.
        const std::string resolved = realFolderOf(upTo.empty() ? std::string("/") : upTo);
        if (!resolved.empty()) {
            result = resolved;
            if (result == "/") result.clear();
            // Parts already covered by the resolved folder are not added again; if it did not
            // resolve, `from` stays 0 and the parts are all appended, ".." included.
            from = lastUp;
        }
    }
    for (std::size_t i = from; i < parts.size(); ++i) result += "/" + parts[i];
    // A name that ends in "/" or "/." names a folder: "run.txt/" is refused by the system when
    // run.txt is a file, so the folder's "/" is kept and the open of the name gives that verdict.
    const std::size_t lastSlash = name.rfind('/');
    const std::string last = lastSlash == std::string::npos ? name : name.substr(lastSlash + 1);
    const bool namesFolder = lastSlash != std::string::npos && (last.empty() || last == ".");
    // The result is empty when the name comes down to the root, which is then written as "/".
    if (namesFolder || result.empty()) result += '/';
    return result;
}

FilePath FilePath::systemDirectory(bool temp) {
    if (!temp) return FilePath(L"/", kNameSpacePosix, userDefaultLocale());
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR counts only when it is an absolute path; unset, empty or relative values fall back to
    // "/tmp", so the result does not depend on the working folder.
    const std::string folder = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
    return FilePath(fileNameToWide(folder), kNameSpacePosix, userDefaultLocale());
}

}  // namespace PAL
