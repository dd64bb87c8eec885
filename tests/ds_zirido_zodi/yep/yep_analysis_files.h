#pragma once

// Opens the generated YEP analyses of make_yellop.py: the analysis records with their
// parameter definitions and the spectrum header list.

#include <memory>
#include <string>
#include <vector>

#include "yellop_test_support.h"
#include "yep/aida_quick_info.h"
#include "yep/yep_analysis_records.h"
#include "yep/yep_header_list.h"

class YepAnalysisFiles : public YellopFiles {
protected:
  using HeaderList = std::vector<ZDAL::AIDA::AIDAQuickInfo>;

  struct Analysis {
    std::unique_ptr<ZDAL::AIDA::YEP::CYepAnalysisRecords> records;
    std::shared_ptr<HeaderList> headers = std::make_shared<HeaderList>();
  };

  // The records of `name`, its parameter table and definitions and its header list.
  Analysis Load(const std::string& name)
  {
    std::shared_ptr<Yellop::CYellop> container(Yellop::CYellop::GetYellop(Path(name), true), Yellop::YellopDeleter());
    Analysis analysis;
    analysis.records = std::make_unique<ZDAL::AIDA::YEP::CYepAnalysisRecords>(container);
    analysis.records->ReadAnalysisEntry();
    analysis.records->FillVarTab();
    analysis.records->Parameters().FillIfEmpty();
    ZDAL::AIDA::YEP::LoadHeaderList(*analysis.records, *analysis.headers);
    return analysis;
  }
};
