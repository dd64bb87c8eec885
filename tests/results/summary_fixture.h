#pragma once
// Results files for the summary tests: peptide lines, their protein lists and the summary
// keys every query needs, composed into a multi-part file in a temporary folder.

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "results/pv_parvexresfile.h"
#include "results_fixture.h"

namespace results_test {

// A peptide line: missed cleavages 0, the given Mr, delta, sequence and score, an all-zero
// modification string, and the protein list (entries like "\"P1\":0:1:7:1").
inline std::string peptideLine(const std::string& sequence, double score, const std::string& proteins,
                               double delta = 0.01) {
  char head[128];
  std::snprintf(head, sizeof head, "0,%.4f,%.4f,5,", 100.0 * sequence.size(), delta);
  char tail[64];
  std::snprintf(tail, sizeof tail, ",%.2f,0001,0,0;", score);
  return head + sequence + ",10," + std::string(sequence.size() + 2, '0') + tail + proteins;
}

// A protein-list entry of a non-translated database.
inline std::string entry(const std::string& accession, int start, int end, int multiplicity = 1) {
  return "\"" + accession + "\":0:" + std::to_string(start) + ":" + std::to_string(end) + ":" +
         std::to_string(multiplicity);
}

// Summary keys of `queries` queries: observed m/z 500 + q, Mr 1000 + q, charge 2+.
inline std::string summaryKeys(int queries) {
  std::string text;
  for (int q = 1; q <= queries; ++q) {
    text += "qexp" + std::to_string(q) + "=" + std::to_string(500 + q) + ".25,2+\n";
    text += "qmass" + std::to_string(q) + "=" + std::to_string(1000 + q) + ".5\n";
  }
  return text;
}

// `parts` with a query section, in query order, for every query the header's "queries=" counts.
inline std::vector<Part> withQuerySections(std::vector<Part> parts) {
  int queries = 0;
  for (const Part& p : parts) {
    const std::string::size_type at = p.name == "header" ? p.body.find("queries=") : std::string::npos;
    if (at != std::string::npos) queries = std::atoi(p.body.c_str() + at + 8);
  }
  std::vector<Part> ordered;
  std::map<std::string, std::string> given;
  for (const Part& p : parts) {
    if (p.name.compare(0, 5, "query") == 0) {
      given[p.name] = p.body;
    } else {
      ordered.push_back(p);
    }
  }
  for (int q = 1; q <= queries; ++q) {
    const std::string name = "query" + std::to_string(q);
    ordered.push_back({name, given.count(name) ? given[name] : "title=q\n"});
  }
  return ordered;
}

// A results file written into a folder and opened.
struct OpenedFile {
  std::string path;
  std::unique_ptr<halvorn::pv_parvexresfile> file;

  OpenedFile(const halvorn_test::TempFolder& folder, const std::string& name, const std::vector<Part>& parts)
      : path(folder.write(name, multiPart(withQuerySections(parts)))),
        file(std::make_unique<halvorn::pv_parvexresfile>(path.c_str(), 0, nullptr)) {}
};

}  // namespace results_test
