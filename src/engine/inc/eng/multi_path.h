#pragma once
// Where a project keeps the location of one data file, so that the project still finds it
// after the project folder was moved together with its data, or on another machine.
//
// Three recorded forms: the path relative to the project home, the full (absolute,
// normalised) path, and its network form; and, derived from them, the resolved path to
// open now. A data file is looked for, in this order: beside the project in the same
// relative place; at its recorded full path; through the network form turned back into a
// path of this machine. Only the relative candidate and (with a network form) the full path
// are tested on the file system; without a network form the full path is used whether it
// exists or not.
//
// Paths of this machine are POSIX paths; network forms and paths from files written on
// Windows are namespace-1 paths. A relative path is joined to the home in the home's
// namespace, so a project written on either system finds data moved along with it. A ".." in
// it is left to the file system (never folded as text): the home may be reached through a
// link, and ".." steps up from where the link leads; a relative path that has to step up is
// likewise made from the folders the file system resolves.
//
// Failures: resolve raises PAL::AssertFailure "Missing primary path" for a network form
// without a full path and "Primary path not local" for a full path with a host beside a
// network form (source "multi_path"); everything else comes from PAL::FilePath. Failures
// of the network lookups are absorbed: no network form is recorded, or the network form
// itself is used.

#include "pal/file_path.h"

namespace xmlu {
class XmlWriter;
}

namespace raxoeng {

class SaxProjectMultiPathHandler;

class MultiPath {
public:
    MultiPath();
    MultiPath(const MultiPath&) = default;
    MultiPath& operator=(const MultiPath&) = default;

    // Records a new data-file path: full = path made absolute against the current folder;
    // network = its universal form (empty when there is none); relative = full relative to
    // home (empty without home or common root); then resolve(home).
    void assign(const PAL::FilePath& path, const PAL::FilePath& home);
    // Recomputes the resolved path from the recorded forms.
    void resolve(const PAL::FilePath& home);
    // Recomputes the relative path from the full path against home, then resolves.
    void rebase(const PAL::FilePath& home);

    PAL::FilePath resolvedPath() const { return m_resolved; }
    bool isResolvedEmpty() const { return m_resolved.isEmpty(); }
    PAL::FilePath fullPath() const { return m_full; }
    bool isFullEmpty() const { return m_full.isEmpty(); }
    PAL::FilePath relativePath() const { return m_relative; }
    PAL::FilePath networkPath() const { return m_network; }
    // Why no file is resolved although the relative path names one: a project of an earlier
    // build whose relative path names two files, read as that build and as later ones read it,
    // where neither the full path nor a move of the tree tells which one is the project's, or the
    // one it tells is gone with the full path (resolve). Empty otherwise.
    const std::wstring& disagreement() const { return m_disagreement; }
    // True when the relative path was made by this build (assign, rebase) or read with the
    // real-folder instruction; false when read from a document of an earlier build.
    bool isMadeFromRealFolder() const { return m_madeFromRealFolder; }

    // Writes the "path" element: "relativeWin" with the relative path's text, then
    // "fullWin" with attribute "alt" = the network form and the full path as text, then,
    // when a form may not read back from its text, the instruction of its bytes (below).
    void writeXml(xmlu::XmlWriter& writer) const;

    // The same operations under the names the data-source model uses.
    void setHome(const PAL::FilePath& home) { resolve(home); }
    PAL::FilePath activePath() const { return resolvedPath(); }
    bool isActivePathEmpty() const { return isResolvedEmpty(); }
    bool isFullPathEmpty() const { return isFullEmpty(); }
    void write(xmlu::XmlWriter& writer) const { writeXml(writer); }

private:
    friend class SaxProjectMultiPathHandler;

    // How a relative path of an earlier build is read (resolve): as every build reads it (the
    // readings agree), decided (resolved, or no file with the reason), or at the recorded path.
    enum class EarlierReading { kAsEveryBuild, kDecided, kRecordedPath };
    EarlierReading readAsRecordedBefore(const PAL::FilePath& home, const PAL::FilePath& joined);

    PAL::FilePath m_relative;
    PAL::FilePath m_full;
    PAL::FilePath m_network;
    PAL::FilePath m_resolved;
    bool m_madeFromRealFolder = true;
    std::wstring m_disagreement;
};

// A file name is bytes, and not every name reads back from the texts of the "path" element:
// the XML writer shows each byte that is no UTF-8, each control that XML 1.0 cannot hold and
// U+FFFE as U+FFFD, and XML reads a CR or CR LF as LF (in an attribute TAB and LF as a
// space); readers of earlier builds trim the texts and take a "\" of a path of this machine
// for a Windows separator. For a form that may not read back so, the element ends with the
// processing instruction
//   <?fileNameBytes relativeWin="..." fullWin="..." alt="..."?>
// naming, in this order, each such form (by its element or attribute name) with the form's
// bytes (PAL::fileNameToBytes) percent-escaped (PAL::percentEncode). A reader that does not
// know it ignores it, as XML readers ignore processing instructions, and keeps the texts; a
// path that reads back gets no instruction, so its element is written exactly as before there
// was one.
// Readers of the instruction's first form (earlier builds) take the bytes and then trim them
// and split a path of this machine at "\", which names another file; where a form would be so
// misread (a blank, tab, CR or LF at either end, a "\" in a path of this machine), the
// instruction is written in its second form, opened by `version="2"`, which those readers
// refuse as malformed: a project that they would misread is refused, never read as another
// file. Names that they read right (bytes that are no UTF-8, controls, CR inside a name) keep
// the first form, so every build reads them.
extern const wchar_t kFileNameBytesInstruction[];
// A relative path that steps up ("..") is made from the project's real folder (the folder the
// file system resolves for it) to the nearest folder on the data path whose real folder lies
// above it, and keeps the data path's own names (its links) from there down; it is joined
// again through the file system. Such a path element ends with the instruction
//   <?relativeToRealFolder?>
// which builds that know it read as this mark; builds before it ignore it. A relative path that
// steps up without the mark was recorded by an earlier build, which may have made it from the
// names as given and joined it as text (resolve holds both readings against the full path).
// Paths that do not step up are joined alike by every build and carry no mark.
extern const wchar_t kRealFolderInstruction[];
// `version="2"`: the opening of the instruction's second form.
extern const wchar_t kFileNameBytesSecondForm[];
// The instruction's text for the three forms; empty when every form reads back.
std::wstring fileNameBytesData(const std::wstring& relative, const std::wstring& full, const std::wstring& network);
// The text an XML reader gives back for `text` once the writer has written it (as element
// content, or as an attribute value when `attribute` is set).
std::wstring storedTextReadBack(const std::wstring& text, bool attribute);

// True when a full path's text was recorded on Windows (a drive, a host, a "\" root; and, as
// nothing tells, the empty text): only then is a "\" in the path element's texts a separator.
// In a path of this machine ("/..." but not "//host") a "\" is a byte of a name.
bool isWindowsStoredPath(const std::wstring& fullText);

// The texts of the "path" element as this system reads them, each as given (never trimmed):
// a relative path of a path recorded on Windows parsed in namespace 1 (either separator) and
// held as a POSIX path, otherwise a POSIX path; a full path of this machine as a POSIX path,
// one recorded on Windows in namespace 1; a network form in namespace 1. Empty texts give
// empty paths.
PAL::FilePath storedRelativePath(const std::wstring& text, const std::wstring& fullText);
PAL::FilePath storedFullPath(const std::wstring& text);
PAL::FilePath storedNetworkPath(const std::wstring& text);

}  // namespace raxoeng
