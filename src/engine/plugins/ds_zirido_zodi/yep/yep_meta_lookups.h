#pragma once

// The meta-information texts that a YEP analysis keeps in records of their own: operator
// (user entries), registration, method and sample. Failures are the storage layer's own
// exceptions; a missing required record is the container's "not found".

#include <string>

#include "ntds-core/datastorageservice/structs/registration_entry.h"

namespace ZDAL::AIDA::YEP {

class CYepAnalysisRecords;

// The user name of the first user entry whose key is (word 13, word 14); false when none.
bool LookupOperatorName(CYepAnalysisRecords& records, std::string& out);
// The registration entry keyed (*, *, *, word 21, word 22).
ZFL::GENERIC::CRegistrationEntry LookupRegistration(CYepAnalysisRecords& records);
// The first sub-directory "*.ms" of the analysis folder, else the first "*.m", else the
// method entry's name.
std::string LookupMethodName(CYepAnalysisRecords& records, const std::string& analysisPath);
// The name of the sample entry keyed (word 7, word 8, *, *, *).
std::string LookupSampleName(CYepAnalysisRecords& records);

// The first name in `folder`, in name order, of a sub-directory matching `pattern`; empty
// when there is none.
std::string FirstMatchingFolder(const std::string& folder, const std::string& pattern);

}  // namespace ZDAL::AIDA::YEP
