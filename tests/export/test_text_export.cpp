// PGF, comprehensive text and DTA of hand-built peak lists: exact texts, blocks per
// charge, decharging above the charge limit, the checks of the writer.
#include <gtest/gtest.h>

#include <sstream>

#include "pal/general_number_text.h"
#include "eng/peak_list_export.h"
#include "eng/peak_list_fmt_opts.h"
#include "eng/peak_list_text_writer.h"
#include "export_fixtures.h"
#include "pal/code_cvt.h"
#include "pal/exception.h"
#include "pal/recording_event_handler.h"

using namespace export_test;
using raxoeng::PeakListExport;
using raxoeng::PeakListFmtOpts;
using raxoeng::PeakListTextWriter;

namespace {

// Builds the expected header from the source's own options object, so a test using it checks that
// the export repeats formatAsText(), not what the option lines say. The framing lines are a hash
// and a blank, and that trailing blank is part of the exact comparison.
std::string optionsHeader(const Source& s)
{
  std::string text = "# \n";
  for (const std::wstring& line : s.options->formatAsText()) text += "# " + PAL::toUtf8(line) + "\n";
  return text + "# \n";
}

// Leaving out `charge` passes kUnknownCharge, which exports the list's charges 2 and 3 together or
// one after the other, depending on format and options. The two empty sockets mean that no log or
// progress events are received here.
std::string exportText(const PeakList& list, const PeakListFmtOpts& options, int16_t charge = raxoeng::kUnknownCharge)
{
  std::ostringstream out;
  PeakListExport::exportPeakList(out, list, options, charge, raxoeng::EventSocketPtr(), raxoeng::EventSocketPtr());
  return out.str();
}

// Masses are m/z rounded to 8 significant digits, so 401.7345678 appears as 401.73457. The ignored
// peak at 333.2 has no line here.
const char* const kPeakLines = "175.119\t1520.5\n262.151\t830.25\n401.73457\t12345.678\n802.4123\t77.125\n";

// The title is taken from list.title(options), so an exact match proves where the title stands but
// not its wording. `charge` is the complete CHARGE line without its line break, while `peakLines`
// must bring its own final line break, because END IONS follows directly.
std::string pgfBlock(const PeakList& list, const PeakListFmtOpts& options, const std::string& pepmass,
                     const std::string& charge, const std::string& peakLines = kPeakLines)
{
  return "BEGIN IONS\nTITLE=" + PAL::toUtf8(list.title(options)) + "\nPEPMASS=" + pepmass + "\n" + charge + "\n" +
         peakLines + "END IONS\n";
}

// Sets the flag explicitly because the expected texts depend on it: with false, charges 2 and 3
// share one block with CHARGE=2+,3+; with true, each gets its own block.
PeakListFmtOpts defaults()
{
  PeakListFmtOpts options;
  options.setSeparateMultiPrecursorCharges(false);
  return options;
}

}  // namespace

TEST(PgfExport, GoldenTextOfOneListWithTwoCharges)
{
  Source s;
  SmartPtr<PeakList> list = msmsList(s);
  const PeakListFmtOpts options = defaults();
  const std::string expected = optionsHeader(s) + pgfBlock(*list, options, "500.25 100", "CHARGE=2+,3+");
  EXPECT_EQ(exportText(*list, options), expected);
  // Looks at the expected text itself: the header's first line must keep its trailing blank, which
  // an editor or a helper that trims lines could silently remove from both sides.
  EXPECT_EQ(lines(expected)[0], "# ");
}

TEST(PgfExport, SeparateChargesGiveOneBlockPerCharge)
{
  Source s;
  SmartPtr<PeakList> list = msmsList(s);
  PeakListFmtOpts options = defaults();
  options.setSeparateMultiPrecursorCharges(true);
  // The blank line stands between blocks and not after the last one, and the header is written
  // once however many blocks follow.
  const std::string expected = optionsHeader(s) + pgfBlock(*list, options, "500.25 100", "CHARGE=2+") + "\n" +
                               pgfBlock(*list, options, "500.25 100", "CHARGE=3+");
  EXPECT_EQ(exportText(*list, options), expected);
  // A selected charge: that block only.
  EXPECT_EQ(exportText(*list, options, 3), optionsHeader(s) + pgfBlock(*list, options, "500.25 100", "CHARGE=3+"));
}

// Charge 3 exceeds the limit of 2, and this changes the whole list: the charge 2 block is
// converted to 1+ as well, and the two charges get separate blocks although defaults() asks for a
// shared one.
TEST(PgfExport, ChargeAboveTheLimitIsWrittenSinglyCharged)
{
  Source s;
  SmartPtr<PeakList> list = msmsList(s);
  PeakListFmtOpts options = defaults();
  options.setMaxPrecursorCharge(2);
  // Peak masses as MH+: the doubly charged peak 401.7345678 becomes 802.46186.
  const std::string mh = "175.119\t1520.5\n262.151\t830.25\n802.46186\t12345.678\n802.4123\t77.125\n";
  // The precursor becomes MH+ = m/z x z - (z - 1) x 1.00728: 500.25 x 2 - 1.00728 = 999.49272 and
  // 500.25 x 3 - 2.01456 = 1498.7354. Peaks keep their order and are not sorted again after
  // conversion, which is why 802.46186 comes before 802.4123.
  const std::string expected = optionsHeader(s) + pgfBlock(*list, options, "999.49272 100", "CHARGE=1+", mh) + "\n" +
                               pgfBlock(*list, options, "1498.7354 100", "CHARGE=1+", mh);
  EXPECT_EQ(exportText(*list, options), expected);

  options.setMaxPrecursorCharge(0);  // no limit: never decharged
  EXPECT_EQ(exportText(*list, options), optionsHeader(s) + pgfBlock(*list, options, "500.25 100", "CHARGE=2+,3+"));
}

// Consecutive scans collapse into a range and a gap starts a new entry, so 10, 11, 12, 15 gives
// 10-12,15. The retention times are grouped the same way, with the times of the first and last
// scan of a run.
TEST(PgfExport, ScansParameterAndNoHeader)
{
  Source s;
  SmartPtr<PeakList> list = msmsList(s, 4, {10, 11, 12, 15});
  PeakListFmtOpts options = defaults();
  options.setAddPGFScansParameter(true);
  options.setProcessingOptionsHeader(false);
  const std::string text = exportText(*list, options);
  const std::vector<std::string> l = lines(text);
  // An assertion that stops the test, since the checks below index up to l[5]. Without the options
  // header the block starts at l[0], and l[1], the title, is left unchecked.
  ASSERT_GE(l.size(), 7u);
  EXPECT_EQ(l[0], "BEGIN IONS");
  EXPECT_EQ(l[2], "PEPMASS=500.25 650.5");
  EXPECT_EQ(l[3], "CHARGE=2+,3+");
  EXPECT_EQ(l[4], "SCANS=10-12,15");
  EXPECT_EQ(l[5], "RTINSECONDS=600.1-602.3,605");
}

TEST(PgfExport, MsListHasNoBlockLinesAndOnlyComesFirst)
{
  Source s;
  SmartPtr<PeakList> ms = msList(s);
  const PeakListFmtOpts options = defaults();
  EXPECT_EQ(exportText(*ms, options), optionsHeader(s) + "400.5\t10\n500.75\t20\n");

  // The same `written` variable goes through both calls. The MS list, which exports without error
  // on its own above, is refused with 0x80040828 once an MS/MS list has gone before it.
  std::ostringstream out;
  bool written = false;
  SmartPtr<PeakList> msms = msmsList(s);
  PeakListTextWriter::writeList(out, *msms, options, raxoeng::kUnknownCharge, written, {}, {});
  EXPECT_EQ(appErrorCode([&] { PeakListTextWriter::writeList(out, *ms, options, 32767, written, {}, {}); }),
            0x80040828u);
}

// The second value of PEPMASS follows the scans of each list: the list built from scan 11 gives
// 200, the other one 100. Both lists come from one source, whose options supply the single header.
TEST(PgfExport, CollectionSharesOneHeaderAndSeparatesBlocks)
{
  Source s;
  ListVector lists = {msmsList(s, 3), msmsList(s, 4, {11})};
  const PeakListFmtOpts options = defaults();
  std::ostringstream out;
  PeakListExport::exportPeakLists(out, lists, options, {}, {});
  EXPECT_EQ(out.str(), optionsHeader(s) + pgfBlock(*lists[0], options, "500.25 100", "CHARGE=2+,3+") + "\n" +
                           pgfBlock(*lists[1], options, "500.25 200", "CHARGE=2+,3+"));
}

// A DTA text starts straight with the precursor line, MH+ and charge, without the options header.
// The precursor is converted to MH+ while the peak lines stay m/z, so kPeakLines serves here
// unchanged. An MS list is refused with 0x80040823.
TEST(DtaExport, PrecursorLineAndPeaks)
{
  Source s;
  SmartPtr<PeakList> list = msmsList(s);
  PeakListFmtOpts options = defaults();
  options.setFormat(PeakListFmtOpts::kFormatDTA);
  EXPECT_EQ(exportText(*list, options, 2), std::string("999.49272 2\n") + kPeakLines);
  // All charges: DTA always separates them.
  EXPECT_EQ(exportText(*list, options),
            std::string("999.49272 2\n") + kPeakLines + "\n1498.7354 3\n" + kPeakLines);
  EXPECT_EQ(appErrorCode([&] { exportText(*msList(s), options); }), 0x80040823u);
}

TEST(ComprehensiveExport, HeaderAndColumns)
{
  Source s;
  SmartPtr<PeakList> list = msmsList(s);
  PeakListFmtOpts options = defaults();
  options.setFormat(PeakListFmtOpts::kFormatComprehensive);
  options.setFragmentIonsMassType(PeakListFmtOpts::kMassTypeMr);
  options.setProcessingOptionsHeader(false);
  const std::vector<std::string> l = lines(exportText(*list, options));
  ASSERT_EQ(l.size(), 10u);
  EXPECT_EQ(l[4], "# mr\t area \t chg \t snf \t mr \t width \t rho \t rank");
  // Peak 4 (charge 2): Mr in both mass columns, chg 0, width = sigma x 2.35482004503095.
  const double mr = raxoeng::mzToMr(401.7345678, 2);
  const std::string m = PAL::generalText(mr, 8);
  EXPECT_EQ(l[7], m + "\t12345.678\t0\t12.5\t" + m + "\t" + PAL::generalText(0.0123456789 * 2.35482004503095, 8) +
                      "\t0.75\t4");
  EXPECT_EQ(l[9], "END IONS");

  // Only the first column name follows the chosen mass type; the fifth column remains mr.
  options.setFragmentIonsMassType(PeakListFmtOpts::kMassTypeMZ);
  EXPECT_EQ(lines(exportText(*list, options))[4], "# m/z\t area \t chg \t snf \t mr \t width \t rho \t rank");
  options.setFragmentIonsMassType(PeakListFmtOpts::kMassTypeMHPlusNeg);
  EXPECT_EQ(lines(exportText(*list, options))[4], "# mh+\t area \t chg \t snf \t mr \t width \t rho \t rank");
}

TEST(TextExport, IgnoredPeaksNeverAppear)
{
  Source s;
  SmartPtr<PeakList> list = msmsList(s);
  // Selecting charge 2 gives one charge per export, and the search covers the whole text, so
  // neither the options header nor the title may contain 333.2 either.
  for (int32_t format : {0, 1, 2}) {
    PeakListFmtOpts options = defaults();
    options.setFormat(format);
    EXPECT_EQ(exportText(*list, options, 2).find("333.2"), std::string::npos) << format;
  }
}

TEST(TextExport, WriterChecks)
{
  Source s;
  SmartPtr<PeakList> list = msmsList(s);
  PeakListFmtOpts options = defaults();
  // The list has charges 2 and 3, so asking for 4 is refused instead of giving an empty text.
  EXPECT_EQ(appErrorCode([&] { exportText(*list, options, 4); }), 0x8004080Eu);
  std::ostringstream out;
  // Charges are passed as a half-open range and written in the order given, the magnitude first
  // and the sign after it: -3 becomes 3-. A zero has no sign to write and trips the assertion.
  const int16_t charges[] = {-3, -2};
  raxoeng::writePgfCharges(charges, charges + 2, out);
  EXPECT_EQ(out.str(), "CHARGE=3-,2-\n");
  const int16_t zero[] = {0};
  EXPECT_EQ(assertText([&] { raxoeng::writePgfCharges(zero, zero + 1, out); }), L"Invalid charge state");
}

TEST(TextExport, LogEventsOfAnExport)
{
  Source s;
  SmartPtr<PeakList> list = msmsList(s);
  PeakListFmtOpts options = defaults();
  options.setMaxPrecursorCharge(2);
  PAL::RecordingEventHandler log;
  PAL::RecordingEventHandler progress;
  std::ostringstream out;
  // Turns a PAL::Exception into a test failure that shows its text and location.
  try {
    PeakListExport::exportPeakList(out, *list, options, raxoeng::kUnknownCharge, log.socket(), progress.socket());
  } catch (const PAL::Exception& e) {
    FAIL() << PAL::toUtf8(e.text() + L" at " + e.location());
  }
  // Over the limit, then one block per charge, then the list's export is done.
  EXPECT_EQ(log.logMessageIds(), (std::vector<uint32_t>{0x4C030067, 0x4C03003F, 0x4C03003F, 0x4C020019}));
  // Must stop the test when no progress was reported, because back() on an empty vector is
  // undefined.
  ASSERT_FALSE(progress.progressPercents().empty());
  EXPECT_EQ(progress.progressPercents().back(), 100);
}

namespace {

// An MS/MS list (precursor 500.25, charge 2) of one scan of a pool read from `path` in the
// data-source format `format`, the scan's label holding `well` (format 7: a plate's well).
struct LabelledSource {
  SmartPtr<FakeIntf> intf{new FakeIntf()};
  SmartPtr<ScanPool> pool;
  SmartPtr<ProcOpts> options{new ProcOpts()};

  // The pool is built in the body because it needs the finished scan table. `well` is copied at
  // its full length into label.well, so it must fit there.
  LabelledSource(const std::wstring& path, int32_t format, const std::string& well)
  {
    raxoeng::ScanHeader header = scanHeader(10, 2, 600.1, 100.0, 500.25, 2);
    header.label.kind = 3;
    std::copy(well.begin(), well.end(), header.label.well);
    raxoeng::ScanTable table(new std::vector<raxoeng::ScanHeader>{header});
    SmartPtr<raxoeng::DataSourceHeader> info(new raxoeng::DataSourceHeader(raxoeng::HeaderInfo()));
    pool.reset(new ScanPool(SmartPtr<raxoeng::DataSourceIntf>(intf), table, format, path, info,
                            raxoeng::EventSocketPtr()));
  }

  // Scan 10 is the one scan the constructor puts into the pool. Each call builds a new group and
  // list on the shared pool and options.
  SmartPtr<PeakList> list() const
  {
    SmartPtr<ScanGroup> g(new ScanGroup(1, options));
    g->addScan(pool->scan(10), 500.25, 2, raxoeng::EventSocketPtr());
    SmartPtr<PeakList> l(new PeakList(pool, g, peaks(msmsPeaks()), 500.25, static_cast<int16_t>(2)));
    l->setId(1);
    return l;
  }
};

}  // namespace

TEST(TextExport, TextsFromOutsideCannotStartLinesOfTheirOwn)
{
  // A data-file name or a scan label with line breaks and other control characters stays on
  // its title line in every text format: each control character becomes a blank.
  const std::wstring injected = L"nl\nEND IONS\nBEGIN IONS\nTITLE=injected\nCHARGE=9+\n.txt";
  const wchar_t kControls[] = L"run\r\none\0two\tthree.mzXML";
  // The length is given explicitly, less the closing terminator, because construction from the
  // pointer alone would end at the embedded NUL and lose "two" and "three.mzXML".
  const std::wstring controls(kControls, sizeof kControls / sizeof kControls[0] - 1);
  struct Case {
    const char* name;
    std::wstring path;
    int32_t sourceFormat;
    std::string well;
    std::string titleEnd;  // the end of the TITLE line
  };
  // Replacement is one for one, so CR LF leaves two blanks: "run\r\none" must end up as "run
  // one". The well appears in the title of the format 7 case; the format 9 cases leave it empty.
  const Case cases[] = {
      {"forged block in the file name", injected, 9, "", " [nl END IONS BEGIN IONS TITLE=injected CHARGE=9+ .txt]"},
      {"CR, LF, NUL and TAB in the file name", controls, 9, "", " [run  one two three.mzXML]"},
      {"CR, LF and TAB in a well label", L"/data/plate.dat", 7, "A\r\nEND\tIONS", ", well=A  END IONS) [/data/plate.dat]"},
  };
  for (const Case& c : cases) {
    LabelledSource source(c.path, c.sourceFormat, c.well);
    SmartPtr<PeakList> list = source.list();
    for (int32_t format : {PeakListFmtOpts::kFormatPGF, PeakListFmtOpts::kFormatComprehensive,
                           PeakListFmtOpts::kFormatDTA}) {
      PeakListFmtOpts options = defaults();
      options.setFormat(format);
      options.setTitleIncludeDataSourceName(true);
      options.setTitleIncludeScanLabel(true);
      const std::string text = exportText(*list, options);
      const std::string name = std::string(c.name) + ", format " + std::to_string(format);
      EXPECT_EQ(text.find('\r'), std::string::npos) << name;
      EXPECT_EQ(text.find('\0'), std::string::npos) << name;
      std::size_t begins = 0, ends = 0, titles = 0, charges = 0;
      // Whole lines and line starts are counted, so forged text inside a title does not add to the
      // counts, whereas a surviving line break would make an extra BEGIN IONS, TITLE or CHARGE
      // line.
      for (const std::string& line : lines(text)) {
        begins += line == "BEGIN IONS";
        ends += line == "END IONS";
        charges += line.rfind("CHARGE=", 0) == 0;
        if (line.rfind("TITLE=", 0) != 0) continue;
        ++titles;
        EXPECT_GE(line.size(), c.titleEnd.size()) << name;
        // std::min keeps the start position from wrapping below zero when a title is shorter than
        // the expected end; substr would then throw instead of letting the comparison report the
        // mismatch.
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), c.titleEnd.size())), c.titleEnd) << name;
        EXPECT_EQ(line.find('\t'), std::string::npos) << name;
      }
      // DTA has no block, title or charge lines, so all four counts must be 0 there. The other
      // formats give one block for the single charge 2.
      const std::size_t blocks = format == PeakListFmtOpts::kFormatDTA ? 0 : 1;
      EXPECT_EQ(begins, blocks) << name;
      EXPECT_EQ(ends, blocks) << name;
      EXPECT_EQ(titles, blocks) << name;
      EXPECT_EQ(charges, blocks) << name;
    }
  }
}

TEST(TextExport, ExtremePrecursorAndTotalIonCurrentAreWrittenAsFiniteNumbers)
{
  // Two scans of total ion current 1e308 (their sum leaves the finite range) at a precursor m/z
  // of 1e308 (its MH+ at charge 2 too): PGF, DTA, comprehensive text and mzData carry finite
  // numbers only.
  const Source s({scanHeader(10, 2, 600.1, 1e308, 1e308, 2), scanHeader(11, 2, 601.2, 1e308, 1e308, 2)},
                 L"/data/extreme.mzXML");
  SmartPtr<PeakList> list(
      new PeakList(s.pool, s.group(3, {10, 11}, 2), peaks(msmsPeaks()), 1e308, static_cast<int16_t>(2)));
  list->setId(3);
  for (const int32_t format : {PeakListFmtOpts::kFormatPGF, PeakListFmtOpts::kFormatDTA,
                               PeakListFmtOpts::kFormatComprehensive, PeakListFmtOpts::kFormatMzData}) {
    // Limit 0 leaves the precursor at m/z 1e308. Limit 1 lies below charge 2 and forces the
    // conversion to MH+, about 2e308, beyond the largest double of about 1.798e308.
    for (const int16_t limit : {0, 1}) {
      PeakListFmtOpts options = defaults();
      options.setFormat(format);
      options.setMaxPrecursorCharge(limit);
      const std::string text = exportText(*list, options);
      // The whole text is searched, so the source path and the option texts must not contain "inf"
      // or "nan" themselves. The check for e+308 shows that the huge values were really written
      // and not dropped or zeroed.
      EXPECT_EQ(text.find("inf"), std::string::npos) << format << "\n" << text;
      EXPECT_EQ(text.find("nan"), std::string::npos) << format << "\n" << text;
      EXPECT_NE(text.find("e+308"), std::string::npos) << format << "\n" << text;
    }
  }
}

TEST(TextExport, ExtremeRetentionTimesInTitlesAreFiniteNumbers)
{
  // A retention time of 1e303 s in microseconds, and of 1e306 s in milliseconds, leaves the
  // finite range: the title's time, as every number of an export, is the largest finite value;
  // the scan times of the SCANS line stay as they are.
  struct Case {
    double seconds;
    int32_t units;
  };
  // Both cases reach 1e309: 1e303 s x 1e6 with units 1 (microseconds) and 1e306 s x 1e3 with units
  // 2 (milliseconds). The times in seconds are still finite, so the overflow arises in the unit
  // conversion.
  for (const Case c : {Case{1e303, 1}, Case{1e306, 2}}) {
    const Source s({scanHeader(10, 2, c.seconds, 5000.0, 600.5, 2), scanHeader(11, 2, c.seconds, 5000.0, 600.5, 2)},
                   L"/data/late.mzXML");
    SmartPtr<PeakList> list(
        new PeakList(s.pool, s.group(3, {10, 11}, 2), peaks(msmsPeaks()), 600.5, static_cast<int16_t>(2)));
    list->setId(3);
    // DTA is left out because it writes no title line.
    for (const int32_t format : {PeakListFmtOpts::kFormatPGF, PeakListFmtOpts::kFormatComprehensive}) {
      PeakListFmtOpts options = defaults();
      options.setFormat(format);
      options.setTitleTimeUnits(c.units);
      options.setAddPGFScansParameter(true);
      const std::string text = exportText(*list, options);
      const std::string name = std::to_string(c.seconds) + " s, units " + std::to_string(c.units);
      EXPECT_EQ(text.find("inf"), std::string::npos) << name << "\n" << text;
      EXPECT_EQ(text.find("nan"), std::string::npos) << name << "\n" << text;
      // This is the largest double, 1.7976931e308, at 6 significant digits. It is rounded down, so
      // the printed number still reads back as finite.
      EXPECT_NE(text.find("rt=1.79769e+308"), std::string::npos) << name << "\n" << text;
    }
  }
}
