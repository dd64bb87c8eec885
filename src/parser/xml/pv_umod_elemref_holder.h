#pragma once

#include <string>

#include "xml/pv_umod_elemref.h"
#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_owned_list.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

// What amino acids, mod bricks and compositions of the Unimod file share: the element
// references ("umod:element" children) with their list operations, and the average and
// monoisotopic masses computed from them (written "%.4f" and "%.6f" by each class's members).
class pv_umod_elemref_holder {
 public:
  PV_XML_LIST_ACCESSORS(ElemRef, ElemRefs, pv_umod_elemref, elemRefs_, "umod:elem_ref_t")
  PV_XML_DOUBLE_ACCESSORS(AvgeMass, avgeMass_, "xs:double")
  PV_XML_DOUBLE_ACCESSORS(MonoMass, monoMass_, "xs:double")

  // The masses become the sums over the references of number times the masses that
  // `massesOf(symbol, mono, average)` gives for the symbol (0 when it leaves them); the have
  // flags keep their state.
  template <class Lookup>
  void computeMasses(Lookup massesOf) {
    double mono = 0.0;
    double average = 0.0;
    for (int i = 0; i < elemRefs_.count(); ++i) {
      const pv_umod_elemref* ref = elemRefs_.get(i);
      double elementMono = 0.0;
      double elementAverage = 0.0;
      massesOf(ref->getSymbol(), elementMono, elementAverage);
      mono += ref->getNumber() * elementMono;
      average += ref->getNumber() * elementAverage;
    }
    monoMass_.replace(mono);
    avgeMass_.replace(average);
  }

 protected:
  pv_xml_owned_list<pv_umod_elemref> elemRefs_;
  pv_xml_value<double> avgeMass_;
  pv_xml_value<double> monoMass_;
};

}  // namespace halvorn
