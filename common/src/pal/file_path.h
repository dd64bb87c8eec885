#pragma once
// Structured file path: namespace (file-system convention), relative flag, host,
// volume and segments, turned into text on demand.
//
// Namespace 1 is the Windows convention ("\" written, "\" and "/" accepted, host and
// volume allowed, case-insensitive comparison through the path's locale); namespace 2
// is the POSIX convention ("/" only, no host or volume, exact comparison). Local paths
// of this system on Linux are namespace-2 paths; namespace-1 paths hold the texts that
// stored files and network forms carry.
//
// Broken preconditions throw PAL::AssertFailure with a fixed English text; a parse
// failure leaves the path cleared, any other failed change leaves it unchanged.
// A path is a value without locks: build its text (text()) before sharing it between
// threads, because the cached text is filled by a const operation.

#include <cstddef>
#include <cstdint>
#include <locale>
#include <string>
#include <vector>

namespace PAL {

class FilePath {
public:
    enum : int32_t { kNameSpaceDefault = 0, kNameSpaceWindows = 1, kNameSpacePosix = 2 };

    explicit FilePath(int32_t nameSpace = kNameSpaceWindows,
                      const std::locale& loc = userDefaultLocale());
    FilePath(const std::wstring& text, int32_t nameSpace,
             const std::locale& loc = userDefaultLocale());
    FilePath(const FilePath&) = default;
    FilePath& operator=(const FilePath&) = default;

    // Parses text in the given namespace (0 means 1), every character of it: a blank, tab or
    // line break at either end is part of a file name, never trimmed.
    void assign(const std::wstring& text, int32_t nameSpace = kNameSpaceDefault);
    void clear();
    void setNameSpace(int32_t nameSpace);
    void setHost(const std::wstring& host);
    void setVolume(const std::wstring& volume);

    std::locale locale() const { return locale_; }
    int32_t nameSpace() const { return nameSpace_; }
    bool isRelative() const { return relative_; }
    const std::wstring& host() const { return host_; }
    const std::wstring& volume() const { return volume_; }
    bool hasHost() const;
    bool isEmpty() const;
    std::size_t segmentCount() const { return segments_.size(); }
    const std::wstring& segment(std::size_t index) const { return segments_.at(index); }
    std::wstring separators() const;
    wchar_t separator() const;
    std::wstring rootText() const;
    std::wstring rootWithSeparator() const;
    const std::wstring& text() const;
    const wchar_t* c_str() const { return text().c_str(); }
    // True when something exists at the path's text on this machine's file system.
    bool exists() const;

    bool operator==(const FilePath& other) const;
    bool operator!=(const FilePath& other) const { return !(*this == other); }
    bool sameRoot(const FilePath& other) const;
    static bool textEquals(const std::wstring& a, const std::wstring& b, int32_t nameSpace,
                           const FilePath& caseFolder);

    FilePath& append(const FilePath& relative);
    FilePath& operator/=(const FilePath& relative) { return append(relative); }
    FilePath& append(const std::wstring& text, int32_t nameSpace = kNameSpaceDefault);
    void removeLastSegment();
    void normalize();

    // This path from `base` (its folder when baseIsFolder is false), both normalised: one ".."
    // for each base folder past the longest run of leading segments the two share (as
    // commonPath compares them), then the rest of this path.
    FilePath relativeTo(const FilePath& base, bool baseIsFolder) const;
    FilePath commonPath(const FilePath& other) const;

    // The process's working folder, and the temporary folder (temp true) or the system
    // folder (temp false), as POSIX paths with the user-default locale.
    static FilePath currentDirectory();
    static FilePath systemDirectory(bool temp);

    // A file name (its bytes) made absolute against the working folder without folding ".."
    // as text: after a symbolic link, "a/link/../x" names x beside the link's target, not
    // "a/x". The part up to the last ".." is resolved by the file system (realpath) and the
    // rest appended as given; when that part does not resolve (a folder is missing, say), the
    // name is kept as given. Empty and "." components are dropped (they name the same folder
    // whatever the links), except that a name ending in "/" or "/." ends in "/": it names a
    // folder, and the system refuses it where a file stands ("run.txt/" is no "run.txt"). No
    // other byte changes. Without a working folder that can be named (it was removed), a
    // relative name is returned as given: check the result for a leading "/".
    static std::string absoluteName(const std::string& name);

    // The locale built from the empty name (the environment's), or the classic locale
    // when the environment names none that the C++ library knows.
    static std::locale userDefaultLocale();

private:
    void parseWindows(const std::wstring& text);
    void parsePosix(const std::wstring& text);
    void splitSegments(const std::wstring& text, std::size_t start);
    std::wstring buildText() const;
    void touch() { cachedText_.clear(); }

    std::locale locale_;
    int32_t nameSpace_ = kNameSpaceWindows;
    bool relative_ = true;
    std::wstring host_;
    std::wstring volume_;
    mutable std::wstring cachedText_;
    std::vector<std::wstring> segments_;
};

}  // namespace PAL
