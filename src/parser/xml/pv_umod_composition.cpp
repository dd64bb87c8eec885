/*
 * Builds a Unimod composition from a quantitation composition and works out its masses from the
 * Unimod element table. Both mass methods pass computeMasses a lookup that turns a symbol into two
 * masses, and differ only in whether isotopes replace symbols first.
 */
#include "xml/pv_umod_composition.h"

#include "xml/pv_quant_component.h"
#include "xml/pv_quant_composition.h"
#include "xml/pv_umod_configfile.h"

namespace halvorn {
namespace {

// The masses of the Unimod element titled `symbol` ignoring case; 0 when there is none.
void elementMasses(const pv_umod_configfile& unimod, const std::string& symbol, double& mono, double& average) {
  const pv_umod_element* element = unimod.getElementByName(symbol.c_str());
  mono = element != nullptr ? element->getMonoMassAsNumber() : 0.0;
  average = element != nullptr ? element->getAvgeMassAsNumber() : 0.0;
}

}  // namespace

pv_umod_composition::pv_umod_composition(const pv_quant_composition& source, const pv_umod_configfile& unimod) {
  copyFrom(&source, unimod);
}

void pv_umod_composition::copyFrom(const pv_quant_composition* source, const pv_umod_configfile& unimod) {
  defaultValues();
  if (source == nullptr) return;
  for (int i = 0; i < source->getNumberOfElements(); ++i) {
    const pv_umod_elemref ref(*source->getElement(i));
    appendElemRef(&ref);
  }
  // The setters mark both masses as present. computeMasses only replaces the numbers and keeps the
  // flags, so without these calls the computed masses would still count as unset.
  setMonoMass(0.0);
  setAvgeMass(0.0);
  computeMasses([&unimod](const std::string& symbol, double& mono, double& average) {
    elementMasses(unimod, symbol, mono, average);
  });
}

void pv_umod_composition::updateMasses(const pv_umod_configfile& unimod, const pv_quant_component& component) {
  if (component.getNumberOfIsotopes() <= 0) return;
  computeMasses([&](const std::string& symbol, double& mono, double& average) {
    // Substitution is a single step: with isotopes N to 15N and 15N to N, a reference to N takes
    // the 15N masses and is not mapped back.
    std::string taken = symbol;
    for (int i = 0; i < component.getNumberOfIsotopes(); ++i) {
      if (component.getIsotope(i)->getOld() != symbol) continue;
      taken = component.getIsotope(i)->getNew();
      break;
    }
    elementMasses(unimod, taken, mono, average);
  });
}

}  // namespace halvorn
