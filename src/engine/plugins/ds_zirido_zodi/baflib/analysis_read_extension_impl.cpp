/*
 * Collects the anonymous data records of an analysis's extension file that carry a given GUID.
 * GetRecords starts at the first record, while GetMoreRecords goes on from where the last
 * collection stopped, so the position of the shared file object is the state between calls. Both
 * use Collect, which consumes records of other GUIDs without keeping them.
 */
#include "baflib/analysis_read_extension_impl.h"

#include "aida/aida_log.h"
#include "aida/std_file_helper.h"
#include "aida/text_helpers.h"
#include "baflib/anonymous_data_impl.h"
#include "baflib/framed_reader.h"
#include "zfl/zfl_guid.h"

namespace ZDAL::AIDA::BAF {

namespace {

constexpr const char* kExtensionFileName = "extension.baf";
constexpr size_t kReservedRecords = 200;

}  // namespace

CAnalysisReadExtensionImpl::CAnalysisReadExtensionImpl(const std::string& analysisPath,
                                                       CAcquisitionReadableFile::Sleeper sleeper)
    : m_file(analysisPath, kExtensionFileName, std::move(sleeper))
{
}

void CAnalysisReadExtensionImpl::Create(std::shared_ptr<READ::IAnalysisExtension>& out,
                                        const std::string& analysisPath)
{
  out.reset();
  try {
    out = std::make_shared<CAnalysisReadExtensionImpl>(analysisPath);
  } catch (...) {
    HandleCurrentException();
  }
}

bool CAnalysisReadExtensionImpl::IsAcquisitionRunning()
{
  return GetPathStatus(m_file.FullPath()) == kPathUnreadable;
}

void CAnalysisReadExtensionImpl::GetAnalysisGuid(std::string& out)
{
  out = ZFL::GENERIC::ZflGuid::ToString(m_file.GetGuid());
}

bool CAnalysisReadExtensionImpl::GetRecords(RecordList& out, const std::string& guidText)
{
  try {
    // The file may stand anywhere after earlier collections, so a fresh search goes back to the
    // first record.
    m_file.Rewind();
    out.clear();
    out.reserve(kReservedRecords);
    Collect(out, guidText);
    return !out.empty();
  } catch (...) {
    HandleCurrentException();
  }
}

bool CAnalysisReadExtensionImpl::GetMoreRecords(RecordList& inOut)
{
  try {
    // The GUID to continue with is taken from the first entry of the list, so an empty list or an
    // empty first entry gives nothing to search for.
    if (inOut.empty() || !inOut.front().second) return false;
    Collect(inOut, ZFL::GENERIC::ZflGuid::ToString(inOut.front().second->GetGuid()));
    return !inOut.empty();
  } catch (...) {
    HandleCurrentException();
  }
}

void CAnalysisReadExtensionImpl::Collect(RecordList& list, std::string guidText)
{
  // Both sides are put in upper case, so the caller's spelling of the hexadecimal digits does not
  // matter; the text is a copy and the caller's string stays unchanged.
  ToUpper(guidText);
  while (!m_file.IsAtFileEnd()) {
    auto record = std::make_shared<CAnonymousDataImpl>();
    const int result = m_file.ReadFramed([&](CONTAINER::IBlockSource& payload) { record->Read(payload); });
    // Ends the collection quietly and keeps the records found so far.
    if (result != CFramedReader::kRead) return;
    std::string recordGuid = ZFL::GENERIC::ZflGuid::ToString(record->GetGuid());
    ToUpper(recordGuid);
    if (recordGuid == guidText) list.emplace_back(record->GetRecordNumber(), record);
  }
}

}  // namespace ZDAL::AIDA::BAF
