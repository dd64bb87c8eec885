#pragma once
// The road from a data file to exported peak lists that the golden cases take: the file
// opened through the engine's data-source collection, the peak-detection job over all its
// scans, the collection's export in one of the four formats; and the text made stable for
// comparison (the test's folder and the mzData creation time replaced by fixed tokens).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "eng/datasource_params.h"
#include "eng/ds_colln.h"
#include "eng/ds_spec.h"
#include "eng/feature_flags.h"
#include "eng/peak_detector.h"
#include "eng/peak_list_colln.h"
#include "eng/peak_list_colln_io.h"
#include "eng/peak_list_fmt_opts.h"
#include "eng/proc_opts.h"
#include "eng/scan.h"
#include "eng/scan_pool.h"
#include "golden_file.h"
#include "golden_runs.h"
#include "pal/code_cvt.h"
#include "pal/app_error.h"
#include "pal/exception.h"
#include "pal/file_path.h"
#include "pal/percent_decode.h"
#include "pal/utf8_lenient.h"

namespace golden_peak_lists {

enum class Setting { defaults, suited };

inline const char* name(Setting setting) { return setting == Setting::defaults ? "defaults" : "suited"; }

// The engine's defaults, or the settings a user of these runs would choose.
inline raxoeng::ProcOpts options(Setting setting)
{
  raxoeng::ProcOpts options;
  if (setting == Setting::defaults) return options;
  options.setMaxPeakCharge(raxoeng::optionScanType(2), 4);
  for (int16_t level = 1; level <= 2; ++level) {
    const raxoeng::ScanType st = raxoeng::optionScanType(level);
    options.setUncentroidingPointsPerDa(st, 100);
    options.setRegriddingPointsPerDa(st, 100);
    options.setUncentroidingHalfWidth(st, 0.02);
  }
  return options;
}

struct Format {
  int32_t code;
  const char* extension;
};
const Format kFormats[] = {{raxoeng::PeakListFmtOpts::kFormatPGF, "pgf"},
                           {raxoeng::PeakListFmtOpts::kFormatComprehensive, "txt"},
                           {raxoeng::PeakListFmtOpts::kFormatDTA, "dta"},
                           {raxoeng::PeakListFmtOpts::kFormatMzData, "mzData"}};

inline PAL::FilePath posixPath(const std::string& bytes)
{
  return PAL::FilePath(PAL::fileNameToWide(bytes), PAL::FilePath::kNameSpacePosix);
}

// The data file opened as a user opens it.
inline PAL::SmartPtr<raxoeng::DataSourceCollection> openData(int32_t format, const std::string& path,
                                                            const raxoeng::DataSourceParams& params)
{
  PAL::SmartPtr<raxoeng::DataSourceCollection> sources(new raxoeng::DataSourceCollection());
  raxoeng::DataSourceSpec spec(format, posixPath(path), 1, params);
  sources->open(spec, raxoeng::EventSocketPtr(), raxoeng::EventSocketPtr());
  return sources;
}

// What the plug-in read: a line per scan of the first data source (id, MS level, polarity,
// time in seconds, precursor m/z and charge, the raw spectrum's format code, profile state,
// point count, first and last m/z and the sum of its intensities).
inline std::string scanDump(const raxoeng::DataSourceCollection& sources)
{
  const PAL::SmartPtr<raxoeng::ScanPool> pool = sources.scanPool();
  std::string out = "scans " + std::to_string(pool->count()) + "\n";
  char line[320];
  for (uint32_t id = pool->firstId(); pool->count() != 0 && id <= pool->lastId(); ++id) {
    const PAL::SmartPtr<raxoeng::Scan> scan = pool->scan(static_cast<int32_t>(id));
    if (!scan) continue;
    const raxoeng::DsSpectrumPtr raw = scan->rawSpectrum(raxoeng::EventSocketPtr());
    const raxoeng::DsPointVector& points = *raw->points;
    double sum = 0.0;
    for (const raxoeng::DsPoint& p : points) sum += p.intensity;
    std::snprintf(line, sizeof line,
                  "scan %u level %d polarity %d time %.6f precursor %.6f charge %d format %d profile %d points %zu "
                  "m/z %.6f..%.6f sum %.6g\n",
                  scan->id(), static_cast<int>(scan->scanType().msLevel), static_cast<int>(scan->scanType().ionPolarity),
                  scan->time(3 /* seconds */), scan->precursorMz(), static_cast<int>(scan->precursorCharge()),
                  static_cast<int>(raw->formatCode), static_cast<int>(raw->profileState), points.size(),
                  points.empty() ? 0.0 : points.front().mz, points.empty() ? 0.0 : points.back().mz, sum);
    out += line;
  }
  return out;
}

// The job over every scan of the first data source; its lists, or none when it did not
// complete (the test fails then, naming the status). The status is polled, as the desktop
// program polls it, every 5 ms, for at most two minutes.
inline PAL::SmartPtr<raxoeng::PeakListColln> detect(const PAL::SmartPtr<raxoeng::DataSourceCollection>& sources,
                                                    const raxoeng::ProcOpts& options)
{
  raxoeng::PeakDetector detector;
  detector.start(sources->scans(), options, raxoeng::FeatureFlags(false), raxoeng::EventSocketPtr(),
                 raxoeng::EventSocketPtr());
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (detector.status() == 0 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(detector.status(), 1) << "the job did not complete";
  if (detector.status() != 1) return {};
  return detector.results();
}

inline PAL::SmartPtr<raxoeng::PeakListColln> detect(int32_t format, const std::string& path,
                                                    const raxoeng::DataSourceParams& params,
                                                    const raxoeng::ProcOpts& options)
{
  return detect(openData(format, path, params), options);
}

// The text of a failure of the road (shown by a test that fails on it).
inline std::string failureText(const std::function<void()>& action)
{
  try {
    action();
  } catch (const PAL::AppError& e) {
    std::string text = PAL::toUtf8(e.text());
    const PAL::Message message = e.message();
    for (const std::wstring& argument : message.arguments()) text += " | " + PAL::toUtf8(argument);
    return text;
  } catch (const PAL::Exception& e) {
    return PAL::toUtf8(e.text());
  }
  return std::string();
}

// The whole collection in one format, with the export's default format options; an export
// that refuses the lists (DTA of MS lists, mzData of no lists) gives "refused: " and the text
// of its error, so what the system gives is recorded either way.
inline std::string exported(const raxoeng::PeakListColln& lists, int32_t format)
{
  raxoeng::PeakListFmtOpts options;
  options.setFormat(format);
  std::ostringstream out;
  const std::string failure = failureText([&] {
    raxoeng::PeakListCollnIo::exportPeakLists(out, lists, options, raxoeng::EventSocketPtr(), raxoeng::EventSocketPtr());
  });
  return failure.empty() ? out.str() : "refused: " + failure + "\n";
}

using golden_runs::replaced;

// The text with what varies between runs replaced: the folder by "<folder>" (also in its
// percent-escaped form, as a file URL gives it), an ISO time of day in UTC
// ("2026-12-16T07:09:25Z", mzData's creation time) by "<date>".
inline std::string stable(const std::string& text, const std::string& folder)
{
  static const std::regex kTime("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z");
  const std::string plain = replaced(replaced(text, folder, "<folder>"), PAL::percentEncode(folder), "<folder>");
  return std::regex_replace(plain, kTime, "<date>");
}

// One golden case: what the plug-in read (`<name>.scans.txt`), then the job's lists at both
// settings in the four formats (`<name>.<setting>.<extension>`), each compared with
// tests/golden/peak_lists/out/.
inline void expectCaseMatches(const std::string& name, int32_t format, const std::string& path,
                              const raxoeng::DataSourceParams& params, const std::string& folder)
{
  std::string scans;
  golden::expectMatches("peak_lists/out/" + name + ".scans.txt",
                        failureText([&] { scans = scanDump(*openData(format, path, params)); }) + scans);
  for (const Setting setting : {Setting::defaults, Setting::suited}) {
    const std::string failure = failureText([&] {
      const auto lists = detect(format, path, params, options(setting));
      ASSERT_TRUE(lists);
      for (const auto& kind : kFormats)
        golden::expectMatches("peak_lists/out/" + name + "." + golden_peak_lists::name(setting) + "." + kind.extension,
                              stable(exported(*lists, kind.code), folder));
    });
    EXPECT_EQ(failure, "") << golden_peak_lists::name(setting);
  }
}

}  // namespace golden_peak_lists
