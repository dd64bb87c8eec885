/*
 * Turns a quantitation element into a Unimod element reference, resetting first so that a null
 * source or an unset symbol or number leaves the default.
 */
#include "xml/pv_umod_elemref.h"

#include "xml/pv_quant_element.h"

namespace halvorn {

pv_umod_elemref::pv_umod_elemref(const pv_quant_element& source) { copyFrom(&source); }

void pv_umod_elemref::copyFrom(const pv_quant_element* source) {
  defaultValues();
  if (source == nullptr) return;
  if (source->haveSymbol()) setSymbol(source->getSymbol().c_str());
  if (source->haveNumber()) setNumber(source->getNumber());
}

}  // namespace halvorn
