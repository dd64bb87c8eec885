/*
 * Fills a new search with its defaults in two separate steps, so that the general settings can be
 * reset without touching the tolerance, and the tolerance without touching them.
 */
#include "server/search_parameters.h"

namespace wizard {

SearchParameters::SearchParameters() {
  resetToDefaults();
  resetTolerance();
}

SearchParameters::~SearchParameters() = default;

void SearchParameters::resetToDefaults() {
  title = L"Parvex Wizard";
  reportType = 1;
  database = L"NCBlnr";
  taxonomy = L"All entries";
  enzyme = L"Trypsin";
  missedCleavages = L"1";
  fixedModifications.clear();
  variableModifications.clear();
  reportCount = L"AUTO";
}

void SearchParameters::resetTolerance() {
  peptideTolerance = 1.0;
  toleranceUnit = L"Da";
}

}  // namespace wizard
