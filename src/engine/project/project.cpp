/*
 * Keeps an engine project in one zip storage: an XML document member plus data members addressed
 * by stream type and segment number. Opening reads the document into the controller id, stream map
 * and data-source specifications, while creating builds the specifications first and then commits
 * a new storage. A set m_storage is what marks the project as open, and closing clears it along
 * with the rest. Changes to mappings, specifications and control stay in memory until the document
 * is written again and committed by a save. Zip errors from opening, saving and stream access
 * leave as application errors with codes of their own.
 */
#include "eng/project.h"

#include <ios>
#include <istream>
#include <locale>
#include <ostream>

#include "eng/data_source.h"
#include "eng/path_functions.h"
#include "eng/raxo_settings.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/log_event.h"
#include "pal/message.h"
#include "zip_storage/storage_stream_stl.h"
#include "zip_storage/zip_error.h"

namespace raxoeng {

namespace {

const char* const kSource = "project";
const std::size_t kStreamBufferSize = 4096;
const std::size_t kPutBackSize = 8;
const int kDefaultLevel = -1;
// The cast comes before the shift because 1 << 31 does not fit a signed 32-bit int; unsigned, it
// is 2147483648.
const uint32_t kDefaultMemberSizeLimit = uint32_t(1) << 31;
// 64 << 20 is 67108864, a tighter limit that readDocument applies to the project document alone.
const uint32_t kDefaultDocumentSizeLimit = uint32_t(64) << 20;

// A closed storage whose members may inflate no further than the engine's setting.
PAL::SmartPtr<zipstor::ZipStorage> newStorage()
{
  PAL::SmartPtr<zipstor::ZipStorage> storage(new zipstor::ZipStorage());
  storage->setMemberSizeLimit(RaxoSettings::dwordOr(L"MaxProjectMemberSize", kDefaultMemberSizeLimit));
  return storage;
}

// Codes such as 0x80040839 are larger than an int32_t can hold, so the conversion to the signed
// form is done here once. The line is the caller's __LINE__; taken here, it would name this helper
// instead of the failing check.
PAL::AppError makeError(uint32_t hresult, uint32_t messageId, int line)
{
  return PAL::AppError(int32_t(hresult), PAL::Message(messageId), line, kSource);
}

PAL::AppError makeError(uint32_t hresult, const PAL::Message& message, int line)
{
  return PAL::AppError(int32_t(hresult), message, line, kSource);
}

// Base name of a stream type and whether it has segments other than 0.
struct StreamKind {
  const wchar_t* baseName;
  bool segmented;
};

// Refuses a type by throwing, so a returned kind can be used without a further check. The segment
// plays no part in the choice and only fills in the message for the beta type.
StreamKind streamKind(int32_t streamType, uint32_t segment)
{
  switch (streamType) {
  case kProjectStmProcOpts:
    return {L"raxo_proc_opts", false};
  case kProjectStmPeakLists:
    return {L"raxo_pkl", false};
  case kProjectStmSearchStatus:
    return {L"raxo_search_status", true};
  case kProjectStmDrevo:
    return {L"drevo_data", true};
  case kProjectStmDrevoBeta:
    throw makeError(0x80040848, PAL::Message(0xC8020048).arg(int(kProjectStmDrevoBeta)).arg(segment), __LINE__);
  default:
    throw makeError(0x8004041C, 0xC801001C, __LINE__);
  }
}

// Wraps a zip error raised by the storage while a project member is read or written
// through a standard stream: the stream failure gives way to the recorded zip error.
template <class Operation>
void throughStream(const zipstor::ZipStgStreamBase& buffer, Operation operation)
{
  try {
    operation();
  } catch (const std::ios_base::failure&) {
    // Throws when the buffer has recorded a zip error. If it returns, the failure came from the
    // stream itself and the plain throw below passes it on unchanged.
    buffer.rethrowRecorded();
    throw;
  }
}

// Ends a storage whose creation failed, leaving a file that it was to replace as it was.
void abandonQuietly(const PAL::SmartPtr<zipstor::ZipStorage>& storage)
{
  // The pointer is null when create failed before a storage was opened, for instance on bad flags
  // or an empty data-source list.
  if (!storage) return;
  try {
    storage->abandon();
  } catch (const PAL::Exception&) {
    // The failure that made the create give up is the one to report.
  }
}

}  // namespace

const wchar_t* const Project::kProjectMember = L"raxo_project_6F72ACC9-C9A3-42D6-9B58-1ABC74F0354B";

// m_specs is allocated from the start, so close and the XML code can use it without a null check
// even on a project that was never opened.
Project::Project()
    : m_path(PAL::FilePath::kNameSpacePosix), m_home(PAL::FilePath::kNameSpacePosix),
      m_specs(new DataSourceSpecCollection(true))
{
}

// ---- guards ----

void Project::checkOpen() const
{
  if (!m_storage) throw makeError(0x80040839, 0xC8020039, __LINE__);
}

// Being read-only is refused first, then control held by someone else. With no controller recorded
// any client may write; with Drevo recorded, a Sentrel client is refused. The method does not look
// at m_storage, so callers run checkOpen before it.
void Project::checkWritable() const
{
  if (m_readOnly) throw makeError(0x80040844, 0xC8020044, __LINE__);
  if (m_controllerId != kControllerNone && m_controllerId != m_clientControllerId) {
    throw makeError(0x80040843, PAL::Message(0xC8020043).arg(int(m_clientControllerId)).arg(int(m_controllerId)),
                    __LINE__);
  }
}

// ---- open, create, save, close ----

void Project::setLocation(const PAL::FilePath& path)
{
  m_path = path;
  // The home is the folder that holds the project file: for /data/run/a the home is /data/run. An
  // empty path has no segment to remove, hence the count test.
  m_home = path;
  if (m_home.segmentCount() > 0) m_home.removeLastSegment();
}

// Meant for catch blocks that rethrow: an exception escaping from here would take the place of the
// one being reported. The members are reset even when closing the storage fails, since close
// clears them first.
void Project::closeQuietly()
{
  try {
    close();
  } catch (const PAL::Exception&) {
    // The failure that made the open or create give up is the one to report.
  }
}

// Opens an existing project completely or not at all: after any failure the catch block resets
// what was read so far and rethrows. Flags may be 0 or exactly the read-only flag.
void Project::open(const PAL::FilePath& path, int32_t flags, const PAL::FilePath& schemaFolder,
                   const EventSocketPtr& events, const EventSocketPtr& progress)
{
  // This test stays outside the try block. Inside it, a second open would run closeQuietly and
  // close the project that is already open.
  if (m_storage) throw makeError(0x8004083A, 0xC802003A, __LINE__);
  const PAL::FilePath absolute = makeAbsolutePath(path);
  try {
    if (flags != 0 && flags != kProjectFlagReadOnly) throw makeError(0x8004043C, 0xC801003C, __LINE__);
    m_readOnly = (flags & kProjectFlagReadOnly) != 0;
    // The location has to be known before the document is read, because SaxProjectDsSpecHandler
    // hands m_home to each specification it builds.
    setLocation(absolute);
    ProgressPtr root(new PAL::Progress(0, PAL::Message(0x4C021395), progress, 1, 1));
    PAL::sendLog(events, PAL::LogEvent::kDebug1, PAL::Message(0x4C030056));
    openStorage(schemaFolder, events, root);
    root->step(1);
    PAL::sendLog(events, PAL::LogEvent::kDebug1, PAL::Message(0x4C030059).arg(int(m_controllerId)));
    PAL::sendLog(events, PAL::LogEvent::kInfo, PAL::Message(0x4C020021));
  } catch (...) {
    closeQuietly();
    throw;
  }
}

// Works on a local storage and stores it in m_storage as the last step, so a file whose document
// cannot be read never makes the project count as open. Only zip errors are translated here;
// failures of other kinds pass through as they are.
void Project::openStorage(const PAL::FilePath& schemaFolder, const EventSocketPtr& events,
                          const ProgressPtr& root)
{
  PAL::SmartPtr<zipstor::ZipStorage> storage = newStorage();
  try {
    storage->open(m_path, m_readOnly ? zipstor::ZipStorage::ReadOnly : zipstor::ZipStorage::ReadWrite);
    readDocument(*storage, schemaFolder, events, root);
  } catch (const zipstor::ZipError& error) {
    // A file that is no zip, or a zip without the document member, gets the one code 0x8004083D.
    // Any other zip error gets 0x8004083C and carries the zip text.
    if (error.code() == zipstor::ZipError::BadZipFile || error.code() == zipstor::ZipError::MemberNotFound)
      throw makeError(0x8004083D, 0xC802003D, __LINE__);
    throw makeError(0x8004083C, PAL::Message(0xC802003C).arg(error.text()), __LINE__);
  }
  m_storage = storage;
}

void Project::readDocument(zipstor::ZipStorage& storage, const PAL::FilePath& schemaFolder,
                           const EventSocketPtr& events, const ProgressPtr& root)
{
  const PAL::SmartPtr<zipstor::StorageInStream> member = storage.openInStream(kProjectMember);
  // Set before the first read, so the limit covers the document from its first byte.
  member->lowerSizeLimit(RaxoSettings::dwordOr(L"MaxProjectDocumentSize", kDefaultDocumentSizeLimit));
  zipstor::ZipStgInStream buffer(member, kStreamBufferSize, kPutBackSize);
  std::istream in(&buffer);
  // A new stream starts with the global locale; the classic one keeps reading independent of
  // regional settings in the process.
  in.imbue(std::locale::classic());
  // Only badbit throws. Reaching the end of the input sets eofbit and failbit, which is a normal
  // way for reading to finish.
  in.exceptions(std::ios_base::badbit);
  throughStream(buffer, [&] { readXml(in, schemaFolder, events, root); });
}

// Creates the file and commits a first document, so a successful return leaves the project open
// and already saved. The flags may be 0 or exactly the overwrite flag, and at least one data
// source is required.
void Project::create(const PAL::FilePath& path, int32_t flags, const PAL::SmartPtr<DataSourceCollection>& dataSources,
                     const EventSocketPtr& events, const EventSocketPtr& progress)
{
  // Outside the try block for a stronger reason than in open: the catch below abandons m_storage,
  // which here would be the storage of the project already open.
  if (m_storage) throw makeError(0x8004083A, 0xC802003A, __LINE__);
  const PAL::FilePath absolute = makeAbsolutePath(path);
  try {
    if (flags != 0 && flags != kProjectFlagOverwrite) throw makeError(0x8004043C, 0xC801003C, __LINE__);
    if (!dataSources || dataSources->isEmpty()) throw makeError(0x80040838, 0xC8020038, __LINE__);
    setLocation(absolute);
    // Three units, matching the three steps in createStorage: data sources, opening the storage,
    // and writing with commit.
    ProgressPtr root(new PAL::Progress(0, PAL::Message(0x4C021396), progress, 3, 1));
    PAL::sendLog(events, PAL::LogEvent::kDebug1, PAL::Message(0x4C030057));
    createStorage(events, root, dataSources, flags);
    PAL::sendLog(events, PAL::LogEvent::kInfo, PAL::Message(0x4C020022));
  } catch (...) {
    // A project that Overwrite was to replace stays as it was when the first commit failed.
    abandonQuietly(m_storage);
    // Has to follow the abandon, because close takes the storage out of m_storage. It also drops
    // the path and specifications set so far.
    closeQuietly();
    throw;
  }
}

// Goes through the data sources before opening the storage, so a source whose hash cannot be
// computed stops the create before the target file is touched.
void Project::createStorage(const EventSocketPtr& events, const ProgressPtr& root,
                            const PAL::SmartPtr<DataSourceCollection>& dataSources, int32_t flags)
{
  setDataSources(dataSources, events, root);
  root->step(1);
  PAL::SmartPtr<zipstor::ZipStorage> storage = newStorage();
  try {
    storage->open(m_path, flags == kProjectFlagOverwrite ? zipstor::ZipStorage::Create
                                                         : zipstor::ZipStorage::CreateNew);
  } catch (const zipstor::ZipError& error) {
    throw makeError(0x8004083B, PAL::Message(0xC802003B).arg(error.text()), __LINE__);
  }
  // Set before the first commit because writeDocument and the commit work through m_storage, and
  // because create finds the storage to abandon there.
  m_storage = storage;
  root->step(1);
  writeAndCommit(events, root);
  root->step(1);
}

void Project::save(const EventSocketPtr& events, const EventSocketPtr& progress)
{
  // Must come first: close resets the read-only flag and the controller id, so checkWritable by
  // itself would let a closed project through.
  checkOpen();
  checkWritable();
  ProgressPtr root(new PAL::Progress(0, PAL::Message(0x4C021394), progress, 1, 1));
  PAL::sendLog(events, PAL::LogEvent::kDebug1, PAL::Message(0x4C030055));
  writeAndCommit(events, root);
  root->step(1);
  PAL::sendLog(events, PAL::LogEvent::kInfo, PAL::Message(0x4C020020));
}

// Writes the document member to its end and only then commits, reporting one progress unit for
// each. A zip error from either half becomes 0x8004083E with the zip text. Save and create share
// this path.
void Project::writeAndCommit(const EventSocketPtr& events, const ProgressPtr& parent)
{
  ProgressPtr node(new PAL::Progress(parent, 2, 1));
  try {
    writeDocument(events, node);
    node->step(1);
    PAL::sendLog(events, PAL::LogEvent::kDebug1, PAL::Message(0x4C030058));
    m_storage->commit(node);
    node->step(1);
  } catch (const zipstor::ZipError& error) {
    throw makeError(0x8004083E, PAL::Message(0xC802003E).arg(error.text()), __LINE__);
  }
}

void Project::writeDocument(const EventSocketPtr& events, const ProgressPtr& parent)
{
  PAL::SmartPtr<zipstor::StorageOutStream> member = m_storage->openOutStream(kProjectMember, kDefaultLevel);
  zipstor::ZipStgOutStream buffer(member, kStreamBufferSize);
  std::ostream out(&buffer);
  out.imbue(std::locale::classic());
  // Without this a failed write would only set a flag on the stream, and the commit would go ahead
  // with a cut-off document.
  out.exceptions(std::ios_base::badbit);
  throughStream(buffer, [&] {
    writeXml(out, events, parent);
    // Up to 4096 characters may still sit in the buffer. Flushing inside throughStream lets a
    // failure of this last write surface as the recorded zip error too.
    out.flush();
  });
  // Closed explicitly, after the flush and before the commit, so that an error in finishing the
  // member reaches writeAndCommit.
  member->close();
}

// Forgets the project without writing the document, so changes since the last save are not
// recorded in it. Closing a closed project just resets the same members and returns. The client's
// own controller id is kept.
void Project::close()
{
  m_path.clear();
  m_streamMap.clear();
  m_memberNames.clear();
  m_specs->clear();
  m_controllerId = kControllerNone;
  m_readOnly = false;
  if (!m_storage) return;
  // The local pointer keeps the storage alive while m_storage is emptied, so the project already
  // counts as closed if the storage's close throws.
  const PAL::SmartPtr<zipstor::ZipStorage> storage = m_storage;
  m_storage.reset();
  storage->close();
}

// ---- data sources ----

PAL::FilePath Project::path() const
{
  checkOpen();
  return m_path;
}

// Returns a new collection built from m_specs, so adding or removing entries in it leaves the
// project's list alone.
PAL::SmartPtr<DataSourceSpecCollection> Project::dataSourceSpecs() const
{
  checkOpen();
  return PAL::SmartPtr<DataSourceSpecCollection>(new DataSourceSpecCollection(*m_specs));
}

// Replaces the list in memory only; the document keeps the earlier specifications until the next
// save. No progress parent is passed on.
void Project::updateDataSourceSpecs(const PAL::SmartPtr<DataSourceCollection>& dataSources, const EventSocketPtr& events)
{
  checkOpen();
  checkWritable();
  setDataSources(dataSources, events, ProgressPtr());
}

// Builds a complete new list and swaps it in at the end. If a hash fails for the third of five
// sources, m_specs still holds the old list.
void Project::setDataSources(const PAL::SmartPtr<DataSourceCollection>& dataSources, const EventSocketPtr& events,
                             const ProgressPtr& parent)
{
  // Create has tested this already, but updateDataSourceSpecs passes its argument on untested, and
  // count below needs a collection.
  if (!dataSources || dataSources->isEmpty()) throw makeError(0x80040838, 0xC8020038, __LINE__);
  ProgressPtr node(new PAL::Progress(parent, static_cast<uint32_t>(dataSources->count()), 1));
  PAL::SmartPtr<DataSourceSpecCollection> specs(new DataSourceSpecCollection(true));
  for (std::size_t i = 0; i < dataSources->count(); ++i) {
    const PAL::SmartPtr<DataSource> source = dataSources->item(i);
    PAL::SmartPtr<DataSourceSpec> spec(new DataSourceSpec(source->spec()));
    spec->setProjectHomePath(m_home, true);
    spec->setVerifyHash(source->computeHash(events));
    specs->add(spec);
    node->step(1);
  }
  m_specs = specs;
}

// ---- member streams ----

std::wstring Project::memberName(int32_t streamType, uint32_t segment) const
{
  // An unknown type and an unknown segment give the same error. Using find rather than operator[]
  // keeps a lookup from adding an empty entry.
  const auto type = m_streamMap.find(streamType);
  if (type == m_streamMap.end()) throw makeError(0x80040436, 0xC8010036, __LINE__);
  const auto name = type->second->find(segment);
  if (name == type->second->end()) throw makeError(0x80040436, 0xC8010036, __LINE__);
  return name->second;
}

// A second pair mapped to one member would read and write the other's bytes, and deleting one
// would take the other's member along; the project document's own member is no pair's either.
[[noreturn]] void Project::duplicateMapping(int line)
{
  throw PAL::AssertFailure(L"Duplicate segment mapping", line, kSource);
}

bool Project::memberNameInUse(const std::wstring& name) const
{
  return name == kProjectMember || m_memberNames.count(name) != 0;
}

// Returns the name already recorded for the pair or derives and records one. For kProjectStmDrevo,
// segment 0 gives drevo_data and segment 3 gives drevo_data+3. Types without segments accept
// segment 0 only.
std::wstring Project::assignMemberName(int32_t streamType, uint32_t segment)
{
  // Comes before the map is touched, so a refused type or segment leaves no entry behind.
  const StreamKind kind = streamKind(streamType, segment);
  if (segment != 0 && !kind.segmented) throw makeError(0x80040840, 0xC8020040, __LINE__);
  // operator[] adds a null pointer for a new type. It is filled at once because the other methods
  // dereference the entries without a test.
  PAL::SmartPtr<SegmentMap>& segments = m_streamMap[streamType];
  if (!segments) segments.reset(new SegmentMap());
  const auto found = segments->find(segment);
  if (found != segments->end()) return found->second;
  std::wstring name = kind.baseName;
  if (segment != 0) name += L"+" + std::to_wstring(segment);
  // Possible even for a new pair, since addStreamMapping may have recorded this very name for
  // another one.
  if (memberNameInUse(name)) duplicateMapping(__LINE__);
  (*segments)[segment] = name;
  // m_memberNames mirrors the names held in m_streamMap, so whatever changes one must change the
  // other, as removeMemberName, addStreamMapping and close do.
  m_memberNames.insert(name);
  return name;
}

void Project::removeMemberName(int32_t streamType, uint32_t segment)
{
  const auto type = m_streamMap.find(streamType);
  if (type == m_streamMap.end()) throw makeError(0x80040436, 0xC8010036, __LINE__);
  const auto mapped = type->second->find(segment);
  if (mapped == type->second->end()) throw makeError(0x80040436, 0xC8010036, __LINE__);
  // The name goes from the set first, because erasing the map entry invalidates the iterator it is
  // read through. A type left with no segments keeps its empty map, which adds 0 to streamCount.
  m_memberNames.erase(mapped->second);
  type->second->erase(mapped);
}

// Records the name as given instead of deriving it. Both the pair and the name must be new; a
// repeat of either is an assertion failure.
void Project::addStreamMapping(int32_t streamType, uint32_t segment, const std::wstring& name)
{
  PAL::SmartPtr<SegmentMap>& segments = m_streamMap[streamType];
  if (!segments) segments.reset(new SegmentMap());
  if (segments->count(segment) != 0 || memberNameInUse(name)) duplicateMapping(__LINE__);
  (*segments)[segment] = name;
  m_memberNames.insert(name);
}

size_t Project::streamCount() const
{
  size_t count = 0;
  for (const auto& type : m_streamMap) count += type.second->size();
  return count;
}

// Exactly one of the read and write flags must be set, and no other bit. Reading needs an existing
// mapping, while writing adds one on first use, which reaches the document with the next save.
PAL::SmartPtr<ProjectStream> Project::openStream(int32_t streamType, uint32_t segment, int32_t flags)
{
  checkOpen();
  const bool read = (flags & kProjectStmFlagRead) != 0;
  const bool write = (flags & kProjectStmFlagWrite) != 0;
  if (read && write) throw makeError(0x8004043C, 0xC801003C, __LINE__);
  if (write) checkWritable();
  if ((flags & ~(kProjectStmFlagRead | kProjectStmFlagWrite)) != 0)
    throw makeError(0x8004043C, 0xC801003C, __LINE__);
  // Neither Read nor Write: refused, so that no stream is written past the read-only and
  // controller checks.
  if (!read && !write) throw makeError(0x8004043C, 0xC801003C, __LINE__);

  if (read) {
    const std::wstring name = memberName(streamType, segment);
    try {
      return PAL::SmartPtr<ProjectStream>(new ProjectStream(m_storage->openInStream(name)));
    } catch (const zipstor::ZipError& error) {
      throw streamError(error, 0x80040425, 0xC8010026);
    }
  }
  // Must be worked out before assignMemberName, after which the pair is mapped in either case. The
  // catch block relies on it to keep a mapping that existed before this call. The count test also
  // keeps operator[] from adding a null entry.
  const bool mapped = m_streamMap.count(streamType) != 0 && m_streamMap[streamType]->count(segment) != 0;
  const std::wstring name = assignMemberName(streamType, segment);
  try {
    return PAL::SmartPtr<ProjectStream>(new ProjectStream(m_storage->openOutStream(name, kDefaultLevel)));
  } catch (const zipstor::ZipError& error) {
    // A name recorded only for this open is forgotten again.
    if (!mapped) removeMemberName(streamType, segment);
    throw streamError(error, 0x80040425, 0xC8010026);
  }
}

// A missing member gives the same code as a missing mapping, and a stream in use has its own.
// Other zip errors take the code and message chosen by the caller, with the zip text filled in.
PAL::AppError Project::streamError(const zipstor::ZipError& error, uint32_t hresult, uint32_t messageId)
{
  if (error.code() == zipstor::ZipError::MemberNotFound) return makeError(0x80040436, 0xC8010036, __LINE__);
  if (error.code() == zipstor::ZipError::StreamInUse) return makeError(0x80040435, 0xC8010035, __LINE__);
  return makeError(hresult, PAL::Message(messageId).arg(error.text()), __LINE__);
}

void Project::deleteStream(int32_t streamType, uint32_t segment)
{
  checkOpen();
  checkWritable();
  const std::wstring name = memberName(streamType, segment);
  try {
    m_storage->deleteStream(name);
  } catch (const zipstor::ZipError& error) {
    throw streamError(error, 0x80040428, 0xC8010029);
  }
  // Done after the storage has deleted the member, so a refused delete, such as for a stream in
  // use, keeps its mapping.
  removeMemberName(streamType, segment);
}

// ---- control ----

int32_t Project::controllerId() const
{
  checkOpen();
  return m_controllerId;
}

// Free control is taken, and asking again as the holder changes nothing. A Drevo client may take
// over from Sentrel, but Sentrel is refused while Drevo holds control. The new holder is kept in
// memory until a save writes it.
void Project::acquireControl()
{
  checkOpen();
  if (m_readOnly) throw makeError(0x80040844, 0xC8020044, __LINE__);
  const PAL::Message refused =
      PAL::Message(0xC8020041).arg(int(m_clientControllerId)).arg(int(m_controllerId));
  if (m_clientControllerId == kControllerNone) throw makeError(0x80040841, refused, __LINE__);
  if (m_clientControllerId != kControllerSentrel && m_clientControllerId != kControllerDrevo)
    throw PAL::AssertFailure(L"Unknown controller id", __LINE__, kSource);
  const bool takeover = m_clientControllerId == kControllerDrevo && m_controllerId == kControllerSentrel;
  if (m_controllerId == kControllerNone || takeover) {
    m_controllerId = m_clientControllerId;
    return;
  }
  if (m_controllerId != m_clientControllerId) throw makeError(0x80040841, refused, __LINE__);
}

// Only the current holder can release, so a second release in a row fails. With no controller left
// checkWritable still passes, which lets the client save the released state.
void Project::releaseControl()
{
  checkOpen();
  if (m_readOnly) throw makeError(0x80040844, 0xC8020044, __LINE__);
  if (m_controllerId != kControllerNone && m_controllerId == m_clientControllerId) {
    m_controllerId = kControllerNone;
    return;
  }
  throw makeError(0x80040842, PAL::Message(0xC8020042).arg(int(m_clientControllerId)).arg(int(m_controllerId)),
                  __LINE__);
}

}  // namespace raxoeng
