/*
 * Writes small pairs of analysis.baf and analysis.baf_idx, opens them with CAnalysisReadImpl and
 * checks what GetSpectrum puts into SpectrumParts or which exception it throws. Append gives the
 * offset of a block and IndexEntry ties it to a block type and a number, so the entries decide
 * which parts a spectrum has. Tests on the fixture call Write first, since it creates the reader.
 * The two tests outside the fixture build their own files: one aims many entries at the same
 * blocks, the other lets both files grow while the reader is open.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "aida/aida_calibration_exception.h"
#include "aida/aida_content_exception.h"
#include "aida/aida_invalid_index_exception.h"
#include "baf_analysis_bytes.h"
#include "baf_test_files.h"
#include "baf_test_log.h"
#include "baflib/analysis_read_impl.h"
#include "zirido_test_support.h"

// The lookups of an open analysis: index checks, the parts of a spectrum with their identifier
// checks, missing parts, and an analysis without meta information.

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::BAF;
using namespace baf_test;
using Lookup = CAnalysisReadImpl::SpectrumLookup;

namespace {

// Spectrum 1: condition, profile, no line. Spectrum 2: condition, profile, and a line whose
// spectrum key is not the condition's. Spectrum 3: a profile without condition.
class AnalysisLookups : public ::testing::Test {
protected:
  // Without meta information just the 0x3001 block and its entry are left out; conditions and
  // their calibrations are still written. The reader is created last because both files have to be
  // on disk by then.
  void Write(bool withMeta)
  {
    DataFile data;
    std::vector<std::string> entries;
    if (withMeta) entries.push_back(IndexEntry(0x3001, 1, data.Append(MetaInfoBlock())));
    const std::string calibration = EsquireCalibration(0.0, 2.0, 0.0, 0.0, 1.0);
    entries.push_back(IndexEntry(0x2001, 1, data.Append(SegmentCondition(7))));
    entries.push_back(IndexEntry(0x2002, 1, data.Append(SpectrumCondition(1, 1, calibration))));
    entries.push_back(IndexEntry(0x1001, 1, data.Append(ProfileSpectrum(1, 11, 9, 4, 255, 2, F32(1.0f) + F32(2.0f)))));
    entries.push_back(IndexEntry(0x2002, 2, data.Append(SpectrumCondition(1, 2, calibration))));
    entries.push_back(IndexEntry(0x1001, 2, data.Append(ProfileSpectrum(2, 12, 9, 4, 255, 1, F32(5.0f)))));
    entries.push_back(IndexEntry(0x1002, 2, data.Append(LineSpectrum(99, 21, 2, {{0.5}}))));
    entries.push_back(IndexEntry(0x4004, 2, data.Append(SpectrumExtension(2, 31, {}))));
    entries.push_back(IndexEntry(0x1001, 3, data.Append(ProfileSpectrum(3, 13, 9, 4, 255, 0, ""))));
    data.PadTo(400);
    folder.Write("analysis.baf", data.Bytes());
    folder.Write("analysis.baf_idx", IndexFile(entries));
    analysis = std::make_unique<CAnalysisReadImpl>(metaValue, folder.Path(), waits.Sleeper());
  }

  // Members are destroyed in reverse order, so the reader goes first, while the folder and `waits`
  // still exist; the sleeper it was given holds the address of `waits`.
  zirido_test::TempFolder folder;
  Waits waits;
  int metaValue = 0;
  std::unique_ptr<CAnalysisReadImpl> analysis;
};

}  // namespace

TEST_F(AnalysisLookups, IndicesAreCheckedAgainstTheirTable)
{
  Write(true);
  CAnalysisReadImpl::SpectrumParts parts;
  // Three spectra make 1 to 3 the valid indices, so 0 and 4 lie just outside either end. The
  // message names the method whose check refused the index, which depends on the lookup:
  // GetSpectrum for kConditionOnly, GetSpectrumCondition for kProfile.
  for (int index : {0, 4}) {
    SCOPED_TRACE(index);
    const auto error = Failure<CAIDAInvalidIndexException>([&] { analysis->GetSpectrum(Lookup::kConditionOnly, parts, index); });
    EXPECT_EQ(error.GetCode(), 32);
    EXPECT_EQ(error.GetLine(), 890);
    EXPECT_EQ(error.GetSourceFile(), "AnalysisReadImpl");
    EXPECT_EQ(error.GetMessage(), "CAnalysisReadImpl::GetSpectrum");
    EXPECT_EQ(Failure<CAIDAInvalidIndexException>([&] { analysis->GetSpectrum(Lookup::kProfile, parts, index); })
                  .GetMessage(),
              "CAnalysisReadImpl::GetSpectrumCondition");
    EXPECT_EQ(Failure<CAIDAInvalidIndexException>([&] { analysis->HasScanSpectrum(index); }).GetMessage(),
              "CAnalysisReadImpl::HasScanSpectrum");
  }
  uint32_t key = 0;
  EXPECT_EQ(Failure<CAIDAInvalidIndexException>([&] { analysis->GetSegment(key, 2); }).GetMessage(),
            "CAnalysisReadImpl::GetSegment");
  EXPECT_TRUE(analysis->HasScanSpectrum(3));
  EXPECT_FALSE(analysis->HasLineSpectrum(3));
  EXPECT_TRUE(analysis->HasSpectrumExtension(2));
  EXPECT_FALSE(analysis->HasSpectrumExtension(1));
  ASSERT_TRUE(analysis->GetSegment(key, 1));
  EXPECT_EQ(key, 7u);
}

TEST_F(AnalysisLookups, MissingLineSpectrumIsOnlyLogged)
{
  Write(true);
  LogCapture log;
  CAnalysisReadImpl::SpectrumParts parts;
  // Stands for a number left by an earlier lookup. It must come back as 0, or a reused
  // SpectrumParts would show an old line block for a spectrum that has none.
  parts.lineBlockNumber = 77;
  analysis->GetSpectrum(Lookup::kConditionLineProfile, parts, 1);
  ASSERT_TRUE(parts.condition);
  ASSERT_TRUE(parts.profile);
  EXPECT_FALSE(parts.line);
  EXPECT_EQ(parts.lineBlockNumber, 0u);
  EXPECT_EQ(parts.profileBlockNumber, 11u);
  EXPECT_EQ(parts.conditionKeyB, 1u);
  EXPECT_TRUE(log.Has("no baf line spectrum with index: 1", kAidaLogWarning));
  std::vector<double> masses;
  parts.profile->GetMasses(masses);
  // With this calibration the value at position i gets mass 2 * i, so two values lie at 0.0 and
  // 2.0.
  EXPECT_EQ(masses, (std::vector<double>{0.0, 2.0}));
}

TEST_F(AnalysisLookups, LineOfAnotherSpectrumIsAnIdentifierMismatch)
{
  Write(true);
  // kLine fails like the combined lookups, so the line's key (99) is checked even when the
  // condition is not asked for.
  for (Lookup lookup : {Lookup::kConditionLine, Lookup::kConditionLineProfile, Lookup::kLine,
                        Lookup::kConditionLineExtension, Lookup::kConditionLineProfileExtension}) {
    SCOPED_TRACE(lookup);
    CAnalysisReadImpl::SpectrumParts parts;
    const auto error = Failure<CAIDAContentException>([&] { analysis->GetSpectrum(lookup, parts, 2); });
    EXPECT_EQ(error.GetCode(), 32);
    EXPECT_EQ(error.GetMessage(), "identifier mismatch");
  }
  CAnalysisReadImpl::SpectrumParts parts;
  // The same spectrum reads normally once the line is left out, so the bad line does not spoil its
  // other parts.
  analysis->GetSpectrum(Lookup::kProfile, parts, 2);
  ASSERT_TRUE(parts.profile);
  EXPECT_FALSE(parts.condition);
  analysis->GetSpectrum(Lookup::kConditionProfileExtension, parts, 2);
  ASSERT_TRUE(parts.extension);
  EXPECT_EQ(parts.extensionBlockNumber, 31u);
}

TEST_F(AnalysisLookups, SpectrumWithoutConditionFails)
{
  Write(true);
  CAnalysisReadImpl::SpectrumParts parts;
  // An absent condition is an error, unlike an absent line, which leaves a null part and a
  // warning.
  const auto error = Failure<CAIDAContentException>([&] { analysis->GetSpectrum(Lookup::kConditionProfile, parts, 3); });
  EXPECT_EQ(error.GetCode(), 133);
  EXPECT_EQ(error.GetMessage(), "missing spectrum condition");
}

TEST_F(AnalysisLookups, WithoutMetaInformationConditionsAreEmpty)
{
  Write(false);
  EXPECT_FALSE(analysis->GetMetaInfo());
  // 5 is a marker: when GetSegment returns false it must leave the key untouched.
  uint32_t key = 5;
  EXPECT_FALSE(analysis->GetSegment(key, 1));
  EXPECT_EQ(key, 5u);
  CAnalysisReadImpl::SpectrumParts parts;
  // The index does name a condition for spectrum 1, but without meta information the part stays
  // null and nothing is thrown. The profile still loads; only its masses fail below, for want of a
  // calibration.
  analysis->GetSpectrum(Lookup::kConditionProfile, parts, 1);
  EXPECT_FALSE(parts.condition);
  ASSERT_TRUE(parts.profile);
  std::vector<double> masses;
  EXPECT_EQ(Failure<CAIDACalibrationException>([&] { parts.profile->GetMasses(masses); }).GetCode(), 66);
}

// A profile that was still being written when the reader last asked the data file's length
// reads whole once the index names it, whether or not the writer held the data file when the
// analysis was opened; its values are read from the file, past the part buffer.
// Index entries of many spectra aimed at one profile block under one condition: the block is
// read once and handed out again, its values and masses kept rather than read and computed
// for every spectrum. (The test overwrites the values on disk after the second lookup to see
// that no later lookup reads them again.)
TEST(AnalysisSharing, ProfileBlockOfManySpectraIsReadOnce)
{
  zirido_test::TempFolder folder;
  DataFile data;
  std::vector<std::string> entries = {IndexEntry(0x3001, 1, data.Append(MetaInfoBlock()))};
  const uint64_t condition = data.Append(SpectrumCondition(1, 1, EsquireCalibration(0.0, 2.0, 0.0, 0.0, 1.0)));
  const uint64_t profile = data.Append(ProfileSpectrum(1, 11, 9, 4, 255, 3, F32(1.0f) + F32(2.0f) + F32(3.0f)));
  const int spectra = 50;
  // Each block was appended once, so these 100 entries share two offsets.
  for (int i = 1; i <= spectra; ++i) {
    entries.push_back(IndexEntry(0x2002, i, condition));
    entries.push_back(IndexEntry(0x1001, i, profile));
  }
  data.PadTo(40 * spectra + 400);
  folder.Write("analysis.baf", data.Bytes());
  folder.Write("analysis.baf_idx", IndexFile(entries));
  Waits waits;
  int metaValue = 0;
  CAnalysisReadImpl analysis(metaValue, folder.Path(), waits.Sleeper());

  CAnalysisReadImpl::SpectrumParts first;
  analysis.GetSpectrum(Lookup::kConditionProfile, first, 1);
  ASSERT_TRUE(first.profile);
  CAnalysisReadImpl::SpectrumParts second;
  analysis.GetSpectrum(Lookup::kConditionProfile, second, 2);
  EXPECT_EQ(second.profile, first.profile);
  {
    std::fstream file(folder.File("analysis.baf"), std::ios::in | std::ios::out | std::ios::binary);
    // The values start 44 bytes into the profile block. The stream closes at the end of this
    // scope, which puts the new bytes on disk before the loop begins.
    file.seekp(static_cast<std::streamoff>(profile + 44));
    const std::string other = F32(7.0f) + F32(8.0f) + F32(9.0f);
    file.write(other.data(), static_cast<std::streamsize>(other.size()));
  }
  for (int i = 3; i <= spectra; ++i) {
    CAnalysisReadImpl::SpectrumParts parts;
    analysis.GetSpectrum(Lookup::kConditionProfile, parts, i);
    ASSERT_EQ(parts.profile, first.profile) << i;
    std::vector<double> intensities;
    parts.profile->GetIntensities(intensities);
    // Intensities are first asked for after the overwrite, so 1, 2, 3 can only come from what the
    // first two lookups took in; a fresh read would give 7, 8, 9.
    EXPECT_EQ(intensities, (std::vector<double>{1.0, 2.0, 3.0})) << i;
    std::vector<double> masses;
    parts.profile->GetMasses(masses);
    EXPECT_EQ(masses, (std::vector<double>{0.0, 2.0, 4.0})) << i;
  }
}

// The data file is laid out whole in memory and reaches the disk in three parts: up to the second
// condition before opening, on to the middle of the second profile, then the rest. The index names
// spectrum 2 only after its last value is written.
TEST(AnalysisGrowing, ProfileWrittenAfterTheLengthWasAskedReadsWhole)
{
  std::string values;
  std::vector<float> expected;
  for (int i = 0; i < 30000; ++i) {
    expected.push_back(static_cast<float>(i) * 0.5f);
    values += F32(expected.back());
  }
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held at opening" : "not held at opening");
    zirido_test::TempFolder folder;
    DataFile data;
    const std::string calibration = EsquireCalibration(0.0, 2.0, 0.0, 0.0, 1.0);
    std::vector<std::string> entries = {IndexEntry(0x3001, 1, data.Append(MetaInfoBlock())),
                                        IndexEntry(0x2002, 1, data.Append(SpectrumCondition(1, 1, calibration))),
                                        IndexEntry(0x1001, 1, data.Append(ProfileSpectrum(1, 11, 9, 4, 255, 1, F32(3.0f))))};
    data.PadTo(400);
    const uint64_t condition = data.Append(SpectrumCondition(1, 2, calibration));
    const uint64_t profile = data.Append(ProfileSpectrum(2, 12, 9, 4, 255, 30000, values));
    const std::string first = IndexFile(entries, false);
    entries.push_back(IndexEntry(0x2002, 2, condition));
    entries.push_back(IndexEntry(0x1001, 2, profile));
    const std::string whole = IndexFile(entries, false);
    // The index grows by appending the tail of `whole`, which works only if the longer index
    // starts with exactly the bytes of the shorter one.
    ASSERT_EQ(whole.substr(0, first.size()), first);
    // Cuts inside the values: 60000 less the 44 bytes before them leaves 59956 bytes, or 14989 of
    // the 30000 floats.
    const size_t halfProfile = static_cast<size_t>(profile) + 60000;
    folder.Write("analysis.baf", data.Bytes().substr(0, condition));
    folder.Write("analysis.baf_idx", first);
    Writer indexWriter(folder.File("analysis.baf_idx"));
    std::unique_ptr<Writer> dataWriter;
    if (held) dataWriter = std::make_unique<Writer>(folder.File("analysis.baf"));
    // Both ways add at the end of the file. The held writer keeps its descriptor and lock
    // throughout; the stream is opened and closed within each call, so no lock is on the data file
    // in that case.
    const auto append = [&](const std::string& bytes) {
      if (dataWriter) return dataWriter->Append(bytes);
      std::ofstream(folder.File("analysis.baf"), std::ios::binary | std::ios::app) << bytes;
    };
    Waits waits;
    int metaValue = 0;
    CAnalysisReadImpl analysis(metaValue, folder.Path(), waits.Sleeper());
    append(data.Bytes().substr(condition, halfProfile - condition));
    CAnalysisReadImpl::SpectrumParts parts;
    // Reading spectrum 1 here makes the reader use the data file while it ends in the middle of
    // the second profile.
    analysis.GetSpectrum(Lookup::kProfile, parts, 1);
    std::vector<float> read;
    ASSERT_TRUE(parts.profile);
    parts.profile->GetIntensities(read);
    EXPECT_EQ(read, std::vector<float>{3.0f});
    append(data.Bytes().substr(halfProfile));
    indexWriter.Append(whole.substr(first.size()));
    // Picks up the appended index entries; before this call the reader has seen an index with
    // spectrum 1 alone.
    analysis.Refresh();
    analysis.GetSpectrum(Lookup::kProfile, parts, 2);
    ASSERT_TRUE(parts.profile);
    parts.profile->GetIntensities(read);
    EXPECT_EQ(read, expected);
  }
}
