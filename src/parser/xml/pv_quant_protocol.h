#pragma once

#include <string>

#include "xml/pv_quant_average.h"
#include "xml/pv_quant_multiplex.h"
#include "xml/pv_quant_precursor.h"
#include "xml/pv_quant_replicate.h"
#include "xml/pv_quant_reporter.h"
#include "xml/pv_xml_element.h"
#include "xml/pv_xml_ivalidatable.h"
#include "xml/pv_xml_owned_child.h"

namespace halvorn {

class pv_xml_dom_helper;

// The quantitation protocol of a method, a "protocol" element: one of the kinds
// "reporter", "precursor", "multiplex", "replicate" and "average", or none (type "null",
// written as one empty "null" child). Reading takes the first kind present in that order.
class pv_quant_protocol : public pv_xml_IValidatable {
 public:
  pv_quant_protocol() = default;
  pv_quant_protocol(const pv_quant_protocol& other);
  pv_quant_protocol& operator=(const pv_quant_protocol& other);
  virtual ~pv_quant_protocol() = default;

  void copyFrom(const pv_quant_protocol* other);
  void defaultValues();

  std::string getSchemaType() const override { return "mqm:protocolType"; }
  std::string validateShallow(const pv_xml_schema* schema) const override;
  std::string validateDeep(const pv_xml_schema* schema) const override;

  std::string getType() const { return type_; }
  void setNull() { defaultValues(); }

  const pv_quant_reporter* getReporter() const { return reporter_.get(); }
  const pv_quant_precursor* getPrecursor() const { return precursor_.get(); }
  const pv_quant_multiplex* getMultiplex() const { return multiplex_.get(); }
  const pv_quant_replicate* getReplicate() const { return replicate_.get(); }
  const pv_quant_average* getAverage() const { return average_.get(); }
  // A copy of the kind replaces whatever the protocol held; the pointer the protocol holds
  // for that kind changes nothing; null on another kind changes nothing either, and null
  // on the kind held leaves the protocol "null".
  void setReporter(const pv_quant_reporter* reporter);
  void setPrecursor(const pv_quant_precursor* precursor);
  void setMultiplex(const pv_quant_multiplex* multiplex);
  void setReplicate(const pv_quant_replicate* replicate);
  void setAverage(const pv_quant_average* average);
  std::string getReporterSchemaType() const { return "mqm:reporterType"; }
  std::string getPrecursorSchemaType() const { return "mqm:precursorType"; }
  std::string getMultiplexSchemaType() const { return "mqm:multiplexType"; }
  std::string getReplicateSchemaType() const { return "mqm:replicateType"; }
  std::string getAverageSchemaType() const { return "mqm:averageType"; }

  bool readElement(pv_xml_dom_helper& helper, pv_xml_element element);
  bool writeElement(pv_xml_dom_helper& helper, pv_xml_element element) const;

 private:
  template <class T>
  void setKind(pv_xml_owned_child<T>& member, const T* value, const char* type);
  template <class T>
  bool readKind(pv_xml_dom_helper& helper, pv_xml_element element, pv_xml_owned_child<T>& member);

  std::string type_ = "null";
  pv_xml_owned_child<pv_quant_reporter> reporter_;
  pv_xml_owned_child<pv_quant_precursor> precursor_;
  pv_xml_owned_child<pv_quant_multiplex> multiplex_;
  pv_xml_owned_child<pv_quant_replicate> replicate_;
  pv_xml_owned_child<pv_quant_average> average_;
};

}  // namespace halvorn
