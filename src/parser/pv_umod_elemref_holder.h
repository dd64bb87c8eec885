#pragma once

#include <string>

#include "pv_umod_elemref.h"
#include "pv_xml_accessors.h"
#include "pv_xml_owned_list.h"

namespace halvorn {

// The element-reference list ("umod:element" children) that amino acids, mod bricks and
// compositions of the Unimod file share, with its list operations. It is the first member
// of each of those classes.
class pv_umod_elemref_holder {
 public:
  PV_XML_LIST_ACCESSORS(ElemRef, ElemRefs, pv_umod_elemref, elemRefs_, "umod:elem_ref_t")

  // Sums over the references of number times the masses that `massesOf(symbol, mono,
  // average)` gives for the reference's symbol.
  template <class Lookup>
  void sumMasses(Lookup massesOf, double& mono, double& average) const {
    mono = 0.0;
    average = 0.0;
    for (int i = 0; i < elemRefs_.count(); ++i) {
      const pv_umod_elemref* ref = elemRefs_.get(i);
      double elementMono = 0.0;
      double elementAverage = 0.0;
      massesOf(ref->getSymbol(), elementMono, elementAverage);
      mono += ref->getNumber() * elementMono;
      average += ref->getNumber() * elementAverage;
    }
  }

 protected:
  pv_xml_owned_list<pv_umod_elemref> elemRefs_;
};

}  // namespace halvorn
