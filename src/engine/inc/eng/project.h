#pragma once
// raxoeng::Project: the engine's project, one ZIP archive on disk kept open through the zip
// storage. Its project document (member kProjectMember, schema raxo_project_1) lists the
// data files the project was made from and maps each (stream type, segment) pair to the
// name of a member stream; the streams themselves are opened as ProjectStream objects.
//
// Lifecycle: Closed -> open or create -> Open (read-only or read-write) -> close -> Closed.
// "Open" means exactly that the storage is set. A failed open or create leaves the project
// closed. Writing or deleting member streams, updating the data sources and taking or giving
// back control change only the storage's working copy and this object; the archive file is
// rewritten only by save (and first written by create). close forgets everything without
// saving; so does the destructor.
//
// Controller: the project records which controller product controls it. The client's own
// controller id (kControllerNone unless the caller sets another) is what acquireControl,
// releaseControl and the write checks compare with.
//
// Failures are PAL::AppError (source "project") or PAL::AssertFailure; a zip storage error
// never leaves open, create, save, openStream or deleteStream as zipstor::ZipError:
//   project not open                               0x80040839 / 0xC8020039
//   open or create on an open project              0x8004083A / 0xC802003A
//   read-only project changed, control taken/given 0x80040844 / 0xC8020044
//   project controlled by another controller       0x80040843 / 0xC8020043 (client, project)
//   bad open, create or stream flags               0x8004043C / 0xC801003C
//   no data sources for create or update           0x80040838 / 0xC8020038
//   file is no project (no ZIP, no document)       0x8004083D / 0xC802003D
//   other storage failure on open                  0x8004083C / 0xC802003C (zip text)
//   storage failure on create                      0x8004083B / 0xC802003B (zip text)
//   storage failure on save                        0x8004083E / 0xC802003E (zip text)
//   stream not mapped or member missing            0x80040436 / 0xC8010036
//   member stream in use                           0x80040435 / 0xC8010035
//   other storage failure opening a stream         0x80040425 / 0xC8010026 (zip text)
//   other storage failure deleting a stream        0x80040428 / 0xC8010029 (zip text)
//   new DrevoBeta stream                           0x80040848 / 0xC8020048 (3, segment)
//   stream type outside 0..4                       0x8004041C / 0xC801001C
//   segment other than 0 for a plain type          0x80040840 / 0xC8020040
//   control cannot be acquired                     0x80040841 / 0xC8020041 (client, project)
//   control not held by the client                 0x80040842 / 0xC8020042 (client, project)
//   project document not well formed or invalid    0x8004083F / 0xC802003F
// One thread at a time; no lock of its own.

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "eng/ds_colln.h"
#include "eng/ds_spec.h"
#include "eng/ds_spec_colln.h"
#include "eng/project_stream.h"
#include "pal/app_error.h"
#include "pal/event_socket.h"
#include "pal/file_path.h"
#include "pal/progress.h"
#include "pal/smart_ptr.h"
#include "zip_storage/storage.h"

namespace zipstor {
class ZipError;
}

namespace raxoeng {

// Open flags of a project.
enum ProjectFlag : int32_t { kProjectFlagReadOnly = 1, kProjectFlagOverwrite = 4 };
// Stream types.
enum ProjectStm : int32_t {
  kProjectStmProcOpts = 0,
  kProjectStmPeakLists = 1,
  kProjectStmSearchStatus = 2,
  kProjectStmDrevoBeta = 3,
  kProjectStmDrevo = 4
};
// Stream open flags.
enum ProjectStmFlag : int32_t { kProjectStmFlagRead = 1, kProjectStmFlagWrite = 2 };
// Controller ids.
enum ProjectCtlrId : int32_t { kControllerNone = 0, kControllerSentrel = 1, kControllerDrevo = 2 };

class Project {
public:
  using EventSocketPtr = PAL::SmartPtr<PAL::EventSocket>;
  using ProgressPtr = PAL::SmartPtr<PAL::Progress>;
  using SegmentMap = std::map<uint32_t, std::wstring>;
  using StreamMap = std::map<int32_t, PAL::SmartPtr<SegmentMap>>;

  // The member that holds the project document.
  static const wchar_t* const kProjectMember;

  // A closed project with an empty data-source collection.
  Project();
  Project(const Project&) = delete;
  Project& operator=(const Project&) = delete;

  // Opens an existing project file; flags 0 or kProjectFlagReadOnly. `schemaFolder` is the
  // folder of the schema files (the system's own when empty).
  void open(const PAL::FilePath& path, int32_t flags, const PAL::FilePath& schemaFolder,
            const EventSocketPtr& events, const EventSocketPtr& progress);
  // Creates a new project file from the open data sources of the collection; flags 0 or
  // kProjectFlagOverwrite (without it an existing file makes the create fail).
  void create(const PAL::FilePath& path, int32_t flags, const PAL::SmartPtr<DataSourceCollection>& dataSources,
              const EventSocketPtr& events, const EventSocketPtr& progress);
  // Writes the project document and commits the archive.
  void save(const EventSocketPtr& events, const EventSocketPtr& progress);
  // Forgets everything and closes the storage without committing.
  void close();
  bool isOpen() const { return static_cast<bool>(m_storage); }

  PAL::FilePath path() const;
  // A new copy of the project's data-source specifications.
  PAL::SmartPtr<DataSourceSpecCollection> dataSourceSpecs() const;
  // Replaces the data-source specifications by those of the collection's open data sources;
  // written by the next save.
  void updateDataSourceSpecs(const PAL::SmartPtr<DataSourceCollection>& dataSources, const EventSocketPtr& events);

  // Opens the member of (type, segment) for reading or for writing (exactly one of
  // kProjectStmFlagRead, kProjectStmFlagWrite).
  PAL::SmartPtr<ProjectStream> openStream(int32_t streamType, uint32_t segment, int32_t flags);
  void deleteStream(int32_t streamType, uint32_t segment);

  int32_t controllerId() const;
  void acquireControl();
  void releaseControl();
  // The controller product that the calling client acts for (kControllerNone by default).
  void setClientControllerId(int32_t id) { m_clientControllerId = id; }
  int32_t clientControllerId() const { return m_clientControllerId; }

  std::wstring memberName(int32_t streamType, uint32_t segment) const;
  // The pair's recorded name, or its default name recorded now; a default name that another
  // pair or the project document holds already is refused ("Duplicate segment mapping").
  std::wstring assignMemberName(int32_t streamType, uint32_t segment);
  void removeMemberName(int32_t streamType, uint32_t segment);
  // Used by the project reader: records a pair as it comes; a pair recorded already, or a name
  // that another pair or the project document holds, fails with "Duplicate segment mapping".
  void addStreamMapping(int32_t streamType, uint32_t segment, const std::wstring& name);
  const StreamMap& streamMap() const { return m_streamMap; }

  // The project document (project_xml.cpp).
  void writeXml(std::ostream& out, const EventSocketPtr& events, const ProgressPtr& parent) const;
  void readXml(std::istream& in, const PAL::FilePath& schemaFolder, const EventSocketPtr& events,
               const ProgressPtr& node);
  void schemaVersion(uint16_t& major, uint16_t& minor) const;
  static std::wstring schemaLocation(const PAL::FilePath& folder, bool withTypes);

private:
  friend class SaxProjectPropsHandler;
  friend class SaxProjectDsSpecHandler;

  void checkOpen() const;
  void checkWritable() const;
  void openStorage(const PAL::FilePath& schemaFolder, const EventSocketPtr& events,
                   const ProgressPtr& root);
  void createStorage(const EventSocketPtr& events, const ProgressPtr& root,
                     const PAL::SmartPtr<DataSourceCollection>& dataSources, int32_t flags);
  void readDocument(zipstor::ZipStorage& storage, const PAL::FilePath& schemaFolder,
                    const EventSocketPtr& events, const ProgressPtr& root);
  void writeAndCommit(const EventSocketPtr& events, const ProgressPtr& parent);
  void writeDocument(const EventSocketPtr& events, const ProgressPtr& parent);
  void setDataSources(const PAL::SmartPtr<DataSourceCollection>& dataSources, const EventSocketPtr& events,
                      const ProgressPtr& parent);
  void setLocation(const PAL::FilePath& path);
  void closeQuietly();
  size_t streamCount() const;
  // Whether a member of that name belongs to a pair or to the project document already.
  bool memberNameInUse(const std::wstring& name) const;
  [[noreturn]] static void duplicateMapping(int line);
  // The error of a failed member open or delete: "Member not found" and "Stream in use"
  // have errors of their own, any other failure gets (hresult, messageId, zip text).
  static PAL::AppError streamError(const zipstor::ZipError& error, uint32_t hresult, uint32_t messageId);

  StreamMap m_streamMap;
  // The member names of m_streamMap, each held by exactly one pair.
  std::set<std::wstring> m_memberNames;
  PAL::FilePath m_path;
  PAL::FilePath m_home;
  PAL::SmartPtr<zipstor::ZipStorage> m_storage;
  PAL::SmartPtr<DataSourceSpecCollection> m_specs;
  int32_t m_controllerId = kControllerNone;
  bool m_readOnly = false;
  int32_t m_clientControllerId = kControllerNone;
};

}  // namespace raxoeng
