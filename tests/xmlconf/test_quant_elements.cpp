// The quantitation element classes: one typed suite over all of them, then their reading
// rules, defaults, orders and choices.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pv_errs.h"
#include "xml/pv_quant_configfile.h"
#include "xml/pv_xml_dom_helper.h"
#include "quant_support.h"

using namespace halvorn;

namespace {

// The text of `object` written into a scratch element "x"; "write failed" when it fails.
template <class T>
std::string written(const T& object) {
  // Each object is written into a root of the same name, so texts can be compared without regard
  // to the element name a class normally has.
  pv_errs errs;
  pv_xml_dom_helper helper(&errs);
  const pv_xml_element root = helper.createDocumentNoNamespace("x", "");
  if (!object.writeElement(helper, root)) return "write failed";
  std::string text;
  helper.saveBuffer(text);
  // Cuts off whatever precedes the root, such as the XML declaration. The line end after the root
  // stays, which is why expected texts below end in "\r\n".
  const std::size_t start = text.find("<x");
  return start == std::string::npos ? text : text.substr(start);
}

// `object` read from the element `xml`; `ok` tells whether the read succeeded.
template <class T>
T readFrom(const std::string& xml, bool& ok, pv_errs* errs = nullptr) {
  // Collects the errors when the caller passes no list of its own. It is declared before the
  // helper, which is given its address and so must not outlive it.
  pv_errs own;
  pv_xml_dom_helper helper(errs != nullptr ? errs : &own);
  T object;
  // The root is asked for only after the parse has succeeded. When either step fails the object is
  // still returned, with whatever it held by then, so callers have to look at the flag first.
  ok = helper.parseBuffer("e.xml", xml.c_str(), static_cast<int>(xml.size())) &&
       object.readElement(helper, helper.getRootElement());
  return object;
}

// The fixture is empty and exists to carry the type. A class joins the suite by being added to the
// list below, and needs a default constructor, readElement, writeElement, validateShallow and
// copyFrom.
template <class T>
class QuantElement : public ::testing::Test {};

using QuantClasses =
    ::testing::Types<pv_quant_parameter, pv_quant_parameters, pv_quant_element, pv_quant_composition,
                     pv_quant_average, pv_quant_integration, pv_quant_isotope, pv_quant_correction, pv_quant_moverz,
                     pv_quant_multiplex, pv_quant_reporter, pv_quant_replicate, pv_quant_precursor,
                     pv_quant_numerator, pv_quant_ratio, pv_quant_normalisation, pv_quant_outliers,
                     pv_quant_quality, pv_quant_neutralloss, pv_quant_pepneutralloss, pv_quant_specificity,
                     pv_quant_unmodified, pv_quant_localdef, pv_quant_modgroup, pv_quant_component,
                     pv_quant_protocol, pv_quant_method>;
TYPED_TEST_SUITE(QuantElement, QuantClasses);

// Writes a new object, reads the text back, copies the result and expects the same text each time.
// The element read is called "x" for all classes, so readElement must not insist on its usual
// name.
TYPED_TEST(QuantElement, ANewObjectIsWrittenWithoutAttributesAndReadsBackEqual) {
  const TypeParam fresh;
  const std::string text = written(fresh);
  // An equals sign can only come from an attribute here. Child elements and text, such as the
  // "0.0" of a correction, are allowed.
  EXPECT_EQ(text.find('='), std::string::npos) << text;
  bool ok = false;
  const TypeParam back = readFrom<TypeParam>(text, ok);
  ASSERT_TRUE(ok) << text;
  EXPECT_EQ(written(back), text);
  EXPECT_EQ(fresh.validateShallow(nullptr), "");
  TypeParam copy;
  // Copies from the object that was read and not from the new one, so the copy is tested on what a
  // read leaves behind.
  copy.copyFrom(&back);
  EXPECT_EQ(written(copy), text);
}

}  // namespace

TEST(QuantElements, TheFixtureReadsBackEqualAfterWriting) {
  pv_quant_configfile file;
  file.read_buffer(quant_test::fixture().c_str());
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
  ASSERT_EQ(file.getNumberOfMethods(), 3);
  for (int i = 0; i < file.getNumberOfMethods(); ++i) {
    const pv_quant_method* method = file.getMethodByNumber(i);
    // The methods are compared through their written text, which covers nested elements without a
    // comparison of member by member.
    const std::string text = written(*method);
    bool ok = false;
    const pv_quant_method back = readFrom<pv_quant_method>(text, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(written(back), text);
    // Works on a copy because the file's methods are handed out as const. After defaultValues() a
    // filled method must write exactly what a new one writes, so nothing read before may linger.
    pv_quant_method dropped(*method);
    dropped.defaultValues();
    EXPECT_EQ(written(dropped), written(pv_quant_method()));
  }
}

// The getters answer with a default when a member was never set, and such a default is not written
// as an attribute. A caller who must tell the two apart uses the matching have method.
TEST(QuantElements, DefaultsOfNewObjects) {
  const pv_quant_method method;
  EXPECT_TRUE(method.isConstrainSearch());
  EXPECT_TRUE(method.isReportDetail());
  EXPECT_FALSE(method.isRequireBoldRed());
  EXPECT_EQ(method.getMinNumPeptides(), 2);
  EXPECT_EQ(method.getSigThresholdValue(), "0.05");
  EXPECT_EQ(method.getShowSubSets(), "0.0");
  const pv_quant_multiplex multiplex;
  EXPECT_TRUE(multiplex.isExcludeInternalLabel());
  EXPECT_EQ(multiplex.getIonIntensityThreshold(), "0.1");
  EXPECT_TRUE(multiplex.isExcludeIsobaricFragments());
  EXPECT_EQ(multiplex.getMinIonPairs(), 4);
  const pv_quant_quality quality;
  EXPECT_EQ(quality.getMinPrecursorCharge(), 1);
  EXPECT_FALSE(quality.isIsolatedPrecursor());
  EXPECT_EQ(quality.getMinimumA1(), "0.0");
  EXPECT_EQ(quality.getPepThresholdType(), "");
  EXPECT_EQ(quality.getPepThresholdValue(), "0.05");
  const pv_quant_correction correction;
  EXPECT_EQ(correction.getShift(), -1);
  EXPECT_EQ(correction.getContent(), "0.0");
  // The content of a correction is text and not an attribute, and its default is written out even
  // for a new object.
  EXPECT_EQ(written(correction), "<x>0.0</x>\r\n");
  EXPECT_EQ(pv_quant_element().getNumber(), 1);
  EXPECT_EQ(pv_quant_numerator().getCoefficient(), "1.0");
  EXPECT_EQ(pv_quant_component().getFileIndex(), 1);
  EXPECT_EQ(pv_quant_protocol().getType(), "null");

  // A drop must undo both halves of a set: the value goes back to "0.05" and the mark that it is
  // present is cleared, so the text equals that of a new method.
  pv_quant_method changed;
  changed.setSigThresholdValue("0.01");
  changed.dropSigThresholdValue();
  EXPECT_EQ(changed.getSigThresholdValue(), "0.05");
  EXPECT_FALSE(changed.haveSigThresholdValue());
  EXPECT_EQ(written(changed), written(pv_quant_method()));
}

TEST(QuantElements, BooleansNumbersAndTextsAreReadByTheirRules) {
  // Truth values are taken as words in any case or as a digit: "YES" and "1" are true, "no" is
  // false.
  const struct {
    const char* text;
    bool value;
  } bools[] = {{"YES", true}, {"1", true}, {"no", false}, {"", false}};
  for (const auto& c : bools) {
    bool ok = false;
    const pv_quant_method method =
        readFrom<pv_quant_method>(std::string("<method constrain_search=\"") + c.text + "\"/>", ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(method.haveConstrainSearch());
    EXPECT_EQ(method.isConstrainSearch(), c.value) << c.text;
    // The spelling read is not kept. "YES" and "1" are both written back as "true", and "no" as
    // "false".
    EXPECT_NE(written(method).find(c.value ? "\"true\"" : "\"false\""), std::string::npos);
  }

  const struct {
    const char* xml;
    const char* message;
  } failures[] = {
      {"<quality min_precursor_charge=\"three\"/>", "Field 'min_precursor_charge' contains data in wrong format: three"},
  };
  // A numeric attribute that holds no number makes the whole read fail, and the message gives both
  // the field and the text found, here "three".
  for (const auto& c : failures) {
    pv_errs errs;
    bool ok = true;
    readFrom<pv_quant_quality>(c.xml, ok, &errs);
    EXPECT_FALSE(ok);
    EXPECT_EQ(errs.getLastErrorString(), c.message);
  }
  pv_errs methodErrs;
  bool methodOk = true;
  readFrom<pv_quant_method>("<method min_num_peptides=\"\"/>", methodOk, &methodErrs);
  EXPECT_FALSE(methodOk);
  EXPECT_EQ(methodErrs.getLastError(), 2053);

  pv_errs errs;
  bool ok = false;
  // A child element follows other rules than an attribute. The first file_index counts and the
  // second is ignored, and its text "x" becomes 0 without an error, so the member is present with
  // the value 0 and not 7.
  const pv_quant_component component =
      readFrom<pv_quant_component>("<component><file_index>x</file_index><file_index>7</file_index></component>", ok,
                                   &errs);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(component.haveFileIndex());
  EXPECT_EQ(component.getFileIndex(), 0);
  EXPECT_EQ(errs.getNumberOfErrors(), 0);
  EXPECT_EQ(readFrom<pv_quant_correction>("<correction shift=\"2\"/>", ok).getContent(), "");
  // Only the attribute that was in the source is marked as present, so all_charge_states does not
  // appear when the precursor is written.
  const pv_quant_precursor precursor = readFrom<pv_quant_precursor>("<precursor allow_elution_shift=\"Yes\"/>", ok);
  EXPECT_TRUE(precursor.isAllowElutionShift());
  EXPECT_FALSE(precursor.haveAllChargeStates());
  EXPECT_EQ(written(precursor), "<x allow_elution_shift=\"true\"/>\r\n");
}

TEST(QuantElements, ChildrenAreWrittenInTheirOrder) {
  bool ok = false;
  // The children are given in the reverse of the order they must be written in, so a writer that
  // merely kept the source order would fail.
  const pv_quant_component component = readFrom<pv_quant_component>(
      "<component name=\"c\"><correction>1</correction><isotope><new>13C</new></isotope>"
      "<modifications name=\"m\"/></component>",
      ok);
  ASSERT_TRUE(ok);
  const std::string text = written(component);
  const std::size_t modifications = text.find("<modifications");
  const std::size_t isotope = text.find("<isotope>");
  const std::size_t correction = text.find("<correction>");
  EXPECT_LT(modifications, isotope) << text;
  EXPECT_LT(isotope, correction) << text;
  // The isotope was read with a "new" and no "old", and the missing one must not turn up as an
  // element of its own.
  EXPECT_EQ(text.find("<old>"), std::string::npos);

  const pv_quant_ratio ratio = readFrom<pv_quant_ratio>(
      "<report_ratio><denominator_component name=\"heavy\"/><numerator_component name=\"Heavy\"/>"
      "<numerator_component name=\"two\"/></report_ratio>",
      ok);
  ASSERT_TRUE(ok);
  const std::string ratioText = written(ratio);
  // Compares the last numerator with the first denominator, which proves that all numerators come
  // first although the source starts with the denominator.
  EXPECT_LT(ratioText.rfind("<numerator_component"), ratioText.find("<denominator_component")) << ratioText;
  // The search ignores case but gives back the stored spelling, "Heavy". The denominator is spelt
  // "heavy", so the result also shows that the numerators' own list was searched.
  ASSERT_NE(ratio.getNumeratorByName("heavy"), nullptr);
  EXPECT_EQ(ratio.getNumeratorByName("heavy")->getName(), "Heavy");
  EXPECT_EQ(ratio.getNumeratorByName("nobody"), nullptr);
  EXPECT_EQ(ratio.getDenominatorByName("two"), nullptr);
}

TEST(QuantElements, AProtocolHoldsOneKind) {
  bool ok = false;
  const pv_quant_protocol both =
      readFrom<pv_quant_protocol>("<protocol><precursor/><reporter/><reporter/></protocol>", ok);
  ASSERT_TRUE(ok);
  // A protocol keeps one kind at a time. The precursor read first is gone once the reporter has
  // been read, and its getter gives null.
  EXPECT_EQ(both.getType(), "reporter");
  EXPECT_EQ(both.getPrecursor(), nullptr);

  const std::string empty = written(pv_quant_protocol());
  // Having no kind is written as an element of its own, so the state survives a write and a read.
  EXPECT_NE(empty.find("<null/>"), std::string::npos) << empty;
  EXPECT_EQ(readFrom<pv_quant_protocol>(empty, ok).getType(), "null");

  pv_quant_protocol protocol;
  const pv_quant_precursor precursor;
  protocol.setPrecursor(&precursor);
  // Passing null for a kind that is not the current one changes nothing, so the precursor stays.
  // Null for the current kind, as further below, takes the protocol back to "null".
  protocol.setReporter(nullptr);
  EXPECT_EQ(protocol.getType(), "precursor");
  // The argument is the protocol's own precursor. The setter must not discard the old object
  // before it has finished with the new one.
  protocol.setPrecursor(protocol.getPrecursor());
  EXPECT_EQ(protocol.getType(), "precursor");
  protocol.setPrecursor(nullptr);
  EXPECT_EQ(protocol.getType(), "null");
  const pv_quant_average average;
  protocol.setAverage(&average);
  pv_quant_protocol copy(protocol);
  EXPECT_EQ(copy.getType(), "average");
  // The copy owns a separate average. Were the pointer shared, a change through one protocol would
  // show in the other.
  EXPECT_NE(copy.getAverage(), protocol.getAverage());
}

TEST(QuantElements, ListsLookUpIgnoringCaseAndRefuseBadIndexes) {
  bool ok = false;
  pv_quant_average average = readFrom<pv_quant_average>(
      "<average><parameter name=\"Scale\">1</parameter><parameter name=\"scale\">2</parameter>"
      "<Parameter name=\"other\">3</Parameter></average>",
      ok);
  ASSERT_TRUE(ok);
  // Three elements are given and two are counted: the element name "Parameter" with a capital is
  // not accepted, although values of the name attribute are matched without regard to case.
  ASSERT_EQ(average.getNumberOfParameters(), 2);
  EXPECT_EQ(average.getParameterByName("SCALE")->getValue(), "1");
  EXPECT_TRUE(average.deleteParameterByName("scale"));
  EXPECT_EQ(average.getParameterByNumber(0)->getValue(), "2");
  const pv_quant_parameter parameter;
  // One parameter is left after the deletion, so 0 is the sole valid index and these two lie
  // directly on either side of it.
  for (const int index : {-1, 1}) {
    EXPECT_FALSE(average.updateParameterByNumber(index, &parameter));
    EXPECT_FALSE(average.deleteParameterByNumber(index));
  }
  // Replacing an entry with itself must leave its value intact.
  EXPECT_TRUE(average.updateParameterByNumber(0, average.getParameterByNumber(0)));
  EXPECT_EQ(average.getParameterByNumber(0)->getValue(), "2");

  const pv_quant_localdef local = readFrom<pv_quant_localdef>(
      "<local_definition title=\"t\"><delta/><delta><element symbol=\"C\"/></delta><ignore/><Ignore/></local_definition>",
      ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(local.getNumberOfIgnores(), 1);
  // Of two delta elements the first is kept. It has no elements, whereas the second has one, so a
  // count of 0 tells them apart.
  EXPECT_EQ(local.getDelta()->getNumberOfElements(), 0);

  pv_quant_modgroup group = readFrom<pv_quant_modgroup>(
      "<modifications><mod_file>a</mod_file><mod_file>B</mod_file><mod_file>b</mod_file></modifications>", ok);
  // "B" at index 1 matches before the exact "b" at index 2, because case is ignored and the search
  // goes from the front. A name that is not found gives -1.
  EXPECT_EQ(group.findModFile("b"), 1);
  EXPECT_EQ(group.findModFile("z"), -1);
  EXPECT_FALSE(group.deleteModFile(3));
  EXPECT_TRUE(group.deleteModFile(0));
  EXPECT_EQ(group.getModFile(0), "B");

  pv_quant_component component;
  pv_quant_isotope isotope;
  isotope.setOld("C");
  component.appendIsotope(&isotope);
  // Changing the isotope after it was appended does not reach the component, which holds its own
  // copy and still answers "C".
  isotope.setOld("N");
  EXPECT_EQ(component.getIsotope(0)->getOld(), "C");
  EXPECT_FALSE(component.deleteIsotope(1));
  EXPECT_FALSE(component.updateIsotope(-1, &isotope));
  component.setFileIndex(3);
  component.dropFileIndex();
  EXPECT_EQ(component.getFileIndex(), 1);
  EXPECT_EQ(written(component).find("file_index"), std::string::npos);
}

TEST(QuantElements, ADropRestoresTheDefaultAndTheMemberIsNoLongerWritten) {
  // Each case sets a member, drops it, and gives the value read back after the drop.
  const struct {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. Each returns the
    // value after the drop, followed by the written element, so one string checks both.
    std::string (*run)();
    const char* expected;
  } cases[] = {
      {"correction shift",
       [] {
         pv_quant_correction c;
         c.setShift(5);
         c.dropShift();
         // The plus sign would appear if the member still counted as present, and the comparison
         // with "-1<x>0.0</x>" would then fail.
         return std::to_string(c.getShift()) + (c.haveShift() ? "+" : "") + written(c);
       },
       "-1<x>0.0</x>\r\n"},
      {"element number",
       [] {
         pv_quant_element e;
         e.setNumber(5);
         e.dropNumber();
         return std::to_string(e.getNumber()) + written(e);
       },
       "1<x/>\r\n"},
      {"numerator coefficient",
       [] {
         pv_quant_numerator n;
         n.setCoefficient("2");
         n.dropCoefficient();
         // The getter answers "1.0" while the element is written with no text, so the default
         // coefficient is known to the object but not put into the file.
         return n.getCoefficient() + written(n);
       },
       "1.0<x></x>\r\n"},
      {"quality threshold",
       [] {
         pv_quant_quality q;
         q.setPepThresholdValue("0.01");
         q.setMinPrecursorCharge(2);
         q.dropPepThresholdValue();
         q.dropMinPrecursorCharge();
         // Two members are dropped in this case, and the blank keeps their values apart: "0.05 1".
         return q.getPepThresholdValue() + " " + std::to_string(q.getMinPrecursorCharge()) + written(q);
       },
       "0.05 1<x/>\r\n"},
      {"multiplex pairs",
       [] {
         pv_quant_multiplex m;
         m.setMinIonPairs(9);
         m.dropMinIonPairs();
         return std::to_string(m.getMinIonPairs()) + written(m);
       },
       "4<x/>\r\n"},
      {"moverz",
       [] {
         pv_quant_moverz m;
         m.setAverage("12.5");
         m.dropAverage();
         return m.getAverage() + written(m);
       },
       "0.0<x/>\r\n"},
      {"integration mass delta",
       [] {
         pv_quant_integration i;
         // The value is held as text, so the setter takes even "x", and the drop has to bring back
         // "0.0".
         i.setMassDelta("x");
         i.dropMassDelta();
         return i.getMassDelta() + written(i);
       },
       "0.0<x/>\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
}
