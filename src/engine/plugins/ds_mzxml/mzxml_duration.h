#pragma once
// Retention times of mzXML files are XML Schema durations ("PT65.5S", "PT1M5.5S",
// "PT0.25H", "P1DT2H"). The value is read whole, in whichever of days, hours, minutes and
// seconds the file gives, so that a time written in minutes is not taken for seconds.

#include <string_view>

namespace raxoeng {

// Seconds of a duration of the form [-]P[nD][T[nH][nM][nS]] (n a decimal number, at least
// one part, "T" followed by at least one part). Years and months have no fixed length and
// are refused, as is anything else; false leaves `seconds` unchanged.
bool parseDurationSeconds(std::string_view text, double& seconds);

}  // namespace raxoeng
