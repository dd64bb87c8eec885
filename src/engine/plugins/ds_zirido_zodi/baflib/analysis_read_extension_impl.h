#pragma once

#include <memory>
#include <string>

#include "baflib/acquisition_readable_file.h"
#include "baflib/i_analysis_extension.h"

namespace ZDAL::AIDA::BAF {

// The reader of an analysis's extension file: framed anonymous data records (0x4002) behind
// the companion-file headers. Construction opens the file and fails with CAIDAFileException
// (120 when it is missing: "opening <path> for reading failed") or the open's content
// failures. A damaged or incomplete record ends a collection without an error; the next
// GetMoreRecords starts again at that record.
class CAnalysisReadExtensionImpl : public READ::IAnalysisExtension {
public:
  explicit CAnalysisReadExtensionImpl(const std::string& analysisPath,
                                      CAcquisitionReadableFile::Sleeper sleeper = {});

  // Builds a reader on the analysis path into `out`; on failure `out` is emptied and the
  // failure logged at level 256 and rethrown.
  static void Create(std::shared_ptr<READ::IAnalysisExtension>& out, const std::string& analysisPath);

  bool IsAcquisitionRunning() override;
  void GetAnalysisGuid(std::string& out) override;
  bool GetRecords(RecordList& out, const std::string& guidText) override;
  bool GetMoreRecords(RecordList& inOut) override;

private:
  void Collect(RecordList& list, std::string guidText);

  CAcquisitionReadableFile m_file;
};

}  // namespace ZDAL::AIDA::BAF
