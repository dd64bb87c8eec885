#pragma once
// A data file opened through its plug-in as the engine opens it: the plug-in's interface
// object and the scan pool made from its scan table.

#include <string>

#include "ds/datasource_intf_factory.h"
#include "eng/data_source_header.h"
#include "eng/datasource_params.h"
#include "eng/dsi_factory_mgr.h"
#include "eng/proc_opts.h"
#include "eng/scan_pool.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"

namespace boundary_test {

// The pool holds the data source only weakly: the interface object is kept beside it.
struct OpenSource {
    PAL::SmartPtr<raxoeng::DataSourceIntf> intf;
    PAL::SmartPtr<raxoeng::ScanPool> pool;
};

// Opens sample 1 of the file with the plug-in of `format` (its path as the file system's
// bytes, UTF-8 or not); text XY files as centroided MS scans. An empty result when the plug-in is not there. The scan pool logs to `log`.
inline OpenSource openSource(int32_t format, const std::string& path,
                             const raxoeng::EventSocketPtr& log = raxoeng::EventSocketPtr()) {
    raxoeng::DataSourceIntfFactory* factory =
        raxoeng::DsiFactoryMgr::instance()->getFactory(format, raxoeng::EventSocketPtr());
    if (factory == nullptr) return {};
    PAL::SmartPtr<raxoeng::DataSourceIntf> intf(factory->createIntf());
    raxoeng::OpenParams params;
    if (format == raxoeng::raxoDataSourceFormatText) {
        raxoeng::DataSourceParams p;
        p.setScanType(raxoeng::ScanType(0, 1, 0));
        p.setCentroided(true);
        params = p.openParams();
    }
    const raxoeng::ScanTable table =
        intf->callOpen(PAL::fileNameToWide(path), 1, params, raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
    PAL::SmartPtr<raxoeng::ScanPool> pool(new raxoeng::ScanPool(
        intf, table, format, L"",
        PAL::SmartPtr<raxoeng::DataSourceHeader>(new raxoeng::DataSourceHeader(raxoeng::HeaderInfo())), log));
    return OpenSource{intf, pool};
}

// Options for a small MS/MS run of one charge read from the file: one peak is a list, peaks of
// charge 1 only, widths 0.1 to 0.6 about 0.4.
inline raxoeng::ProcOpts chargeFromFileOptions() {
    const raxoeng::ScanType msms = raxoeng::optionScanType(2);
    raxoeng::ProcOpts options;
    options.setPrecursorChargeSources(msms, {raxoeng::kChargeSourceFile});
    options.setMinPeakCount(raxoeng::optionScanType(1), 1);
    options.setMinPeakCount(msms, 1);
    options.setMaxPeakCharge(msms, 1);
    options.setPeakWidthRange(0.1, 0.4, 0.6);
    return options;
}

}  // namespace boundary_test
