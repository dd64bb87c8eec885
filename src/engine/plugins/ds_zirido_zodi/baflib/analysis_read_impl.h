#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "aida/i_compressor.h"
#include "aidacontainer/buffered_block_source.h"
#include "aidacontainer/file_access_low_stdio.h"
#include "baflib/acquisition_readable_file.h"
#include "baflib/analysis_meta_info_impl.h"
#include "baflib/baf_block.h"
#include "baflib/extension_data_impl.h"
#include "baflib/instrument_info_impl.h"
#include "baflib/line_spectrum_impl.h"
#include "baflib/quick_info_collection_impl.h"
#include "baflib/scan_spectrum_impl.h"
#include "baflib/segment_condition_impl.h"
#include "baflib/spectrum_condition_impl.h"

namespace ZDAL::AIDA::BAF {

// The reader of one BAF analysis: the data file "analysis.baf" and its container index
// "analysis.baf_idx". Opening reads the data file's header blocks, checks that the index
// belongs to the data file and builds the position tables of segment conditions and, per
// spectrum, of its condition, line spectrum, profile spectrum and extension; without an index
// file the tables come from the data file's own index. While a writer holds the analysis the
// reader waits for the index, and Refresh reads index entries appended later.
//
// Failures of opening are AIDA exceptions with source "AnalysisReadImpl" (see the .cpp). A
// damaged index entry (bad CRC, or an identifier of 0 or beyond what the data file can
// hold) and an incomplete one that is not followed by the end identifier stop reading while
// a writer holds the analysis (read again on the next Refresh), and fail with
// CAIDAContentException 164 naming the index file in a finished analysis.
class CAnalysisReadImpl {
public:
  struct SpectrumPositions {
    uint64_t condition = 0;
    uint64_t line = 0;
    uint64_t profile = 0;
    uint64_t extension = 0;
    bool operator==(const SpectrumPositions& other) const
    {
      return condition == other.condition && line == other.line && profile == other.profile &&
             extension == other.extension;
    }
  };

  // The parts of one spectrum that a lookup hands out; a part it does not write keeps what
  // the caller put there.
  struct SpectrumParts {
    std::shared_ptr<CSpectrumConditionImpl> condition;
    uint32_t conditionKeyA = 0;
    uint32_t conditionKeyB = 0;
    std::shared_ptr<CLineSpectrumImpl> line;
    uint32_t lineBlockNumber = 0;
    std::shared_ptr<CScanSpectrumImpl> profile;
    uint32_t profileBlockNumber = 0;
    std::shared_ptr<CExtensionDataImpl> extension;
    uint32_t extensionBlockNumber = 0;
  };
  // The ten spectrum lookups, by what they read: the condition (handed out or only used for
  // its calibrator), the line spectrum, the profile spectrum and the extension.
  enum SpectrumLookup {
    kConditionLine = 1,
    kConditionProfile = 2,
    kConditionLineProfile = 3,
    kExtensionOnly = 4,
    kProfile = 5,
    kLine = 6,
    kConditionOnly = 7,
    kConditionLineExtension = 8,
    kConditionProfileExtension = 9,
    kConditionLineProfileExtension = 10,
  };

  // `metaValue` receives the meta information's u32 at +20 when that block was read.
  CAnalysisReadImpl(int& metaValue, const std::string& analysisPath, CAcquisitionReadableFile::Sleeper sleeper = {});
  CAnalysisReadImpl(const CAnalysisReadImpl&) = delete;
  CAnalysisReadImpl& operator=(const CAnalysisReadImpl&) = delete;

  void GetAnalysisGuid(std::string& out) const;
  bool IsAcquisitionRunning() const;
  void Refresh();
  std::shared_ptr<CAnalysisMetaInfoImpl> GetMetaInfo() const { return m_metaInfo; }
  std::shared_ptr<CQuickInfoCollectionImpl> GetQuickInfoCollection();
  int GetNumberOfSegments(int& out) const { return out = static_cast<int>(m_segments.size()); }
  int GetNumberOfSpectra(int& out) const { return out = static_cast<int>(m_spectra.size()); }

  // Lookups by 1-based spectrum or segment number: CAIDAInvalidIndexException 32 (line 890)
  // naming the checking operation for a number outside the table. Every failure is logged at
  // level 256 and rethrown.
  std::shared_ptr<CInstrumentInfoImpl> GetInstrumentInfo();
  // Null without meta information (the key is then left alone).
  std::shared_ptr<CSegmentConditionImpl> GetSegment(uint32_t& segmentKey, int index);
  bool HasScanSpectrum(int index) const;
  bool HasLineSpectrum(int index) const;
  bool HasSpectrumExtension(int index) const;
  // A spectrum without condition position fails with CAIDAContentException 133; parts whose
  // spectrum key differs from condition key B with 32 "identifier mismatch". A missing line
  // or profile spectrum is only logged (warning 135) and handed out empty.
  void GetSpectrum(SpectrumLookup lookup, SpectrumParts& out, int index);

  const std::vector<uint64_t>& SegmentPositions() const { return m_segments; }
  const std::vector<SpectrumPositions>& SpectrumTable() const { return m_spectra; }
  uint64_t InstrumentInfoPosition() const { return m_instrumentPosition; }
  uint64_t MetaInfoPosition() const { return m_metaPosition; }
  const boost::shared_ptr<ICompressor>& ProfileCompressor() const { return m_compressor; }
  const std::string& DataFilePath() const { return m_dataPath; }

private:
  void OpenIndexFile();
  void WaitForIndexFile();
  void ReadDataFileStart();
  void ChooseCompressor(const CBafBlock& table);
  void ReadContainerIndex();
  void ReserveSpectra();
  bool ReadIndexHeader();
  void ReadIndexEntries();
  bool EnterIndexEntry(const uint8_t* entry);
  bool Acquiring();
  void ReadInFileIndex();
  void LoadMetaInfo(int& metaValue);
  void Wait();
  void CheckIndex(int index, size_t size, const char* operation) const;
  const SpectrumPositions& SpectrumAt(int index, const char* operation) const;
  CONTAINER::IBlockSource& DataFileAt(uint64_t position);
  std::shared_ptr<CSpectrumConditionImpl> ConditionAt(uint64_t position);
  std::shared_ptr<NTB::CCalibrator> ReadCondition(SpectrumParts& out, int index, bool withCalibrator);
  void ReadLine(SpectrumParts& out, int index, const std::shared_ptr<NTB::CCalibrator>& calibrator);
  void ReadProfile(SpectrumParts& out, int index, const std::shared_ptr<NTB::CCalibrator>& calibrator);
  void ReadExtension(SpectrumParts& out, int index);
  void ReadSpectrum(SpectrumLookup lookup, SpectrumParts& out, int index);
  [[noreturn]] void FailContent(int code, int line, const std::string& message) const;

  std::string m_analysisPath;
  std::string m_directory;
  std::string m_dataPath;
  CAcquisitionReadableFile::Sleeper m_sleeper;
  GUID m_guid{};
  // Shared with the profile spectra, which read their values from it when asked for them.
  std::shared_ptr<CONTAINER::CFileAccessLOWSTDIO> m_dataFile = std::make_shared<CONTAINER::CFileAccessLOWSTDIO>();
  // The spectrum parts (condition, line, profile, extension) are read through a buffer: one
  // system call reads a part's small fields and tables, often with those of the next part.
  CONTAINER::CBufferedBlockSource m_partReader{*m_dataFile, 8192};
  // The condition read last, by position: the faces of one spectrum each ask for it.
  uint64_t m_conditionPosition = 0;
  std::shared_ptr<CSpectrumConditionImpl> m_condition;
  // The profile read last, by its position and its condition's position.
  std::shared_ptr<CScanSpectrumImpl> m_profile;
  uint64_t m_profilePosition = 0;
  uint64_t m_profileCondition = 0;
  CAcquisitionReadableFile m_indexFile;
  int m_indexStatus = 120;
  bool m_indexStarted = false;
  bool m_dataFileHeld = false;
  CBafBlock m_header;
  CBafBlock m_identification;
  std::shared_ptr<CQuickInfoCollectionImpl> m_quickInfo;
  std::exception_ptr m_quickInfoFailure;
  std::vector<uint64_t> m_segments;
  std::vector<SpectrumPositions> m_spectra;
  uint64_t m_maxSpectrumIdentifier = 0;
  std::shared_ptr<CAnalysisMetaInfoImpl> m_metaInfo;
  std::recursive_mutex m_lock;
  boost::shared_ptr<ICompressor> m_compressor;
  uint64_t m_instrumentPosition = 0;
  uint64_t m_metaPosition = 0;
};

}  // namespace ZDAL::AIDA::BAF
