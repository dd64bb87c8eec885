/*
 * Parses the comma- and colon-separated texts a summary returns for a (query, rank) into numbers,
 * names and lists, nothing being cached, so each call fetches and parses its text again. The
 * getters fetch the text through the summary's virtual methods and pass it to shared helpers for
 * numbers, loss lists and tag fields. An empty text means there is no annotation and gives the
 * neutral value without an error. A malformed one records an error in the results file's list, and
 * parsing goes on where it can.
 */
#include "results/pv_parvexresults.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/pv_number_text.h"
#include "results/pv_searchparams.h"

// The annotations of the results base: the error-tolerant modification, the sequence tags and
// the variable modifications of a match, read from the texts stored beside it.

namespace halvorn {

int pv_parvexresults::deltaRangeField(const std::string& value, bool end) const {
  if (value.empty()) return -1;
  int number = 0;
  // The field marked %*d is skipped and not counted by sscanf, so 1 means success for both
  // formats: "5,12" gives 5 for the start and 12 for the end.
  if (std::sscanf(value.c_str(), end ? "%*d,%d" : "%d,%*d", &number) != 1) {
    file_.setError(27, value.c_str());
    return -1;
  }
  return number;
}

double pv_parvexresults::getErrTolModDelta(int query, int rank) {
  const std::string text = getErrTolModString(query, rank);
  if (text.empty()) return 0;
  // The text reads "delta,loss,name". The delta needs only the first comma to be there, while the
  // loss and the name need both.
  if (text.find(',') == std::string::npos) {
    file_.setError(15, text.c_str());
    return 0;
  }
  return errorTolerantNumber(text, text.c_str());
}

// A number of an error-tolerant text; one that is not finite or beyond a double ("inf",
// "1e999") makes the text malformed (error 15) and gives 0.
double pv_parvexresults::errorTolerantNumber(const std::string& text, const char* number) const {
  double value = 0.0;
  if (leadingFiniteDouble(number, value)) return value;
  file_.setError(15, text.c_str());
  return 0.0;
}

double pv_parvexresults::getErrTolModNeutralLoss(int query, int rank) {
  const std::string text = getErrTolModString(query, rank);
  if (text.empty()) return 0;
  const std::string::size_type first = text.find(',');
  if (first == std::string::npos || text.find(',', first + 1) == std::string::npos) {
    file_.setError(15, text.c_str());
    return 0;
  }
  return errorTolerantNumber(text, text.c_str() + first + 1);
}

std::string pv_parvexresults::getErrTolModName(int query, int rank) {
  const std::string text = getErrTolModString(query, rank);
  if (text.empty()) return std::string();
  const std::string::size_type first = text.find(',');
  const std::string::size_type second = first == std::string::npos ? first : text.find(',', first + 1);
  if (second == std::string::npos) {
    file_.setError(15, text.c_str());
    return std::string();
  }
  // Everything after the second comma is the name, so a name may itself contain commas.
  return text.substr(second + 1);
}

// Unreadable entries are skipped and the rest kept, so an index in the result need not be the
// entry's position in the text: "18,inf,98" gives 18 and 98, with error 15.
std::vector<double> pv_parvexresults::neutralLosses(const std::string& text) {
  std::vector<double> losses;
  if (text.empty()) return losses;
  std::string token;
  std::string::size_type position = 0;
  while (pv_parvexresfile::getNextSubStr(text, position, token, ",", false)) {
    if (token.empty()) {
      file_.setError(15, token.c_str());
      continue;
    }
    double loss = 0.0;
    if (!leadingFiniteDouble(token.c_str(), loss)) {
      file_.setError(15, text.c_str());
      continue;
    }
    losses.push_back(loss);
  }
  return losses;
}

std::vector<double> pv_parvexresults::getErrTolModMasterNeutralLoss(int query, int rank) {
  return neutralLosses(getErrTolModMasterString(query, rank));
}

std::vector<double> pv_parvexresults::getErrTolModSlaveNeutralLoss(int query, int rank) {
  return neutralLosses(getErrTolModSlaveString(query, rank));
}

std::vector<double> pv_parvexresults::getErrTolModPepNeutralLoss(int query, int rank) {
  return neutralLosses(getErrTolModPepString(query, rank));
}

std::vector<double> pv_parvexresults::getErrTolModReqPepNeutralLoss(int query, int rank) {
  return neutralLosses(getErrTolModReqPepString(query, rank));
}

// Walks the tags from left to right and returns the field of the first whose number matches, or
// -1. Each format must store exactly two values, the tag number and the wanted field, as the check
// against 2 relies on it. With "1:3:5:2,2:7:9:4", tag 2 has start 7, end 9 and series 4.
int pv_parvexresults::tagField(int query, int rank, int tagNumber, const char* format) {
  std::string text = getTagString(query, rank);
  while (!text.empty()) {
    int number = 0;
    int field = 0;
    if (std::sscanf(text.c_str(), format, &number, &field) < 2) {
      // A malformed tag is recorded with all the text still unread, then passed over, so later
      // tags can still match.
      file_.setError(26, text.c_str());
    } else if (number == tagNumber) {
      return field;
    }
    const std::string::size_type comma = text.find(',');
    text = comma == std::string::npos ? std::string() : text.substr(comma + 1);
  }
  return -1;
}

int pv_parvexresults::getTagStart(int query, int rank, int tagNumber) {
  return tagField(query, rank, tagNumber, "%d:%d");
}

int pv_parvexresults::getTagEnd(int query, int rank, int tagNumber) {
  return tagField(query, rank, tagNumber, "%d:%*d:%d");
}

int pv_parvexresults::getTagSeries(int query, int rank, int tagNumber) {
  return tagField(query, rank, tagNumber, "%d:%*d:%*d:%d");
}

// Counts each modification code of the match and lists the names in index order, with
// error-tolerant ones last. Codes 1 to 9 and then A to W stand for indexes 1 to 32, and X for the
// error-tolerant modification; other characters are ignored. Two 1s and an A give "2 ", name 1, ";
// " and name 10.
std::string pv_parvexresults::getReadableVarMods(int query, int rank, int decimalPlaces) {
  const std::string mods = getPeptide(query, rank).getVarModsStr();
  if (mods.empty()) return std::string();
  int counts[33] = {0};
  int errorTolerant = 0;
  for (char c : mods) {
    if (c >= '1' && c <= '9') ++counts[c - '0'];
    if (c >= 'A' && c <= 'W') ++counts[c - 'A' + 10];
    if (c == 'X') ++errorTolerant;
  }
  std::string text;
  auto appendCount = [&text](int count) {
    if (!text.empty()) text += "; ";
    if (count > 1) text += std::to_string(count) + " ";
  };
  for (int i = 1; i <= 32; ++i) {
    if (counts[i] == 0) continue;
    appendCount(counts[i]);
    text += file_.params().getVarModsName(i);
  }
  if (errorTolerant > 0) {
    appendCount(errorTolerant);
    const double delta = getErrTolModDelta(query, rank);
    // signbit also sees the sign of a negative zero, which a comparison with 0 would miss, so "+"
    // is added only where the sign bit is clear.
    const std::string sign = std::signbit(delta) ? "" : "+";
    text += getErrTolModName(query, rank) + " [" + sign + fixedText(delta, std::max(decimalPlaces, 0)) + "]";
  }
  return text;
}

}  // namespace halvorn
