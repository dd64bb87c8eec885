/*
 * Builds a quantitation document as text from parts that can also be used alone. Each method
 * function returns one complete method element, document wraps any sequence of them in the
 * declaration and the root, and fixture joins all three. The functions hold no state and return a
 * new string on each call, so a test may alter its copy freely.
 */
#pragma once
// The quantitation fixture of the tests: a reporter method with four components, a
// precursor method with light and heavy components (the heavy one with isotope
// substitutions and a local definition), and an average method.

#include <string>

namespace quant_test {

// The root declares this as the default namespace, so the unprefixed elements of the methods
// belong to it too.
const char* const kNamespace = "http://www.halvorn.org/xmlns/schema/quantitation_1";

// HALVORN_SOURCE_DIR must be defined by the build as a string; the path is appended to it with its
// own leading slash.
inline std::string schemaSource() {
  return std::string(HALVORN_SOURCE_DIR) + "/src/parser/schemas/quantitation_1.xsd";
}

// The methods are inserted without escaping, so they must already be well-formed XML. An empty
// string gives a root without methods.
inline std::string document(const std::string& methods) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quantitation xmlns=\"") + kNamespace +
         "\" majorVersion=\"1\" minorVersion=\"0\">\n" + methods + "</quantitation>\n";
}

inline std::string reporterMethod() {
  std::string components;
  // The name is also the stem of both masses: "114" gives 114.1. One correction has a type and the
  // other has none, so a reader meets both forms.
  for (const char* name : {"114", "115", "116", "117"}) {
    components += std::string("  <component name=\"") + name + "\"><moverz monoisotopic=\"" + name +
                  ".1\" average=\"" + name + ".1\"/><correction shift=\"-2\" type=\"pc\">0.1</correction>"
                  "<correction shift=\"1\">2.5</correction></component>\n";
  }
  // The components come between the modifications and the report ratio. The denominator has a
  // coefficient and the numerator has none, which covers the attribute both present and absent.
  return "<method name=\"iTRAQ 4plex\" description=\"Four reporter ions\" min_num_peptides=\"2\" "
         "constrain_search=\"true\" report_detail=\"true\" sig_threshold_value=\"0.05\">\n"
         "  <modifications name=\"fixed\" mode=\"fixed\"><mod_file>iTRAQ4plex (K)</mod_file>"
         "<mod_file>iTRAQ4plex (N-term)</mod_file></modifications>\n" +
         components +
         "  <report_ratio name=\"115/114\"><numerator_component name=\"115\"/>"
         "<denominator_component name=\"114\" coefficient=\"1.0\"/></report_ratio>\n"
         "  <exclusion>KEEP</exclusion><seq>PEPTIDE</seq>\n"
         "  <quality min_precursor_charge=\"2\" isolated_precursor=\"true\" minimum_a1=\"0.5\" "
         "pep_threshold_type=\"maximum expect\" pep_threshold_value=\"0.05\"/>\n"
         "  <outliers method=\"auto\"/><normalisation method=\"median\"><parameter name=\"scale\">1.0</parameter>"
         "</normalisation>\n"
         "  <protocol><reporter><parameter name=\"tolerance\" description=\"Da\">0.1</parameter></reporter></protocol>\n"
         "</method>\n";
}

inline std::string precursorMethod() {
  // The light component leaves out the mode that the heavy one sets. In the local definition, -6 C
  // and 6 13C together replace six carbon atoms. The flag here is written as 1, while the reporter
  // method uses the word true.
  return "<method name=\"SILAC K+6\" require_bold_red=\"1\">\n"
         "  <component name=\"light\"><modifications><mod_file>Label:13C(6) (K)</mod_file></modifications>"
         "</component>\n"
         "  <component name=\"heavy\"><modifications mode=\"exclusive\">"
         "<unmodified site=\"K\" position=\"Anywhere\">K</unmodified>"
         "<local_definition title=\"Heavy K\"><specificity site=\"K\" position=\"Anywhere\">"
         "<NeutralLoss flag=\"false\"><element symbol=\"H\" number=\"2\"/></NeutralLoss></specificity>"
         "<delta><element symbol=\"C\" number=\"-6\"/><element symbol=\"13C\" number=\"6\"/></delta>"
         "</local_definition></modifications>"
         "<isotope><old>C</old><new>13C</new></isotope><isotope><old>N</old><new>15N</new></isotope>"
         "<file_index>2</file_index></component>\n"
         "  <report_ratio name=\"H/L\"><numerator_component name=\"heavy\"/>"
         "<denominator_component name=\"light\"/></report_ratio>\n"
         "  <integration method=\"sum\" source=\"survey\" mass_delta=\"0.01\" mass_delta_unit=\"Da\">"
         "<parameter name=\"width\">3</parameter></integration>\n"
         "  <protocol><precursor allow_elution_shift=\"true\"/></protocol>\n"
         "</method>\n";
}

inline std::string averageMethod() {
  // Has just a protocol and no components or ratios, so it shows how a reader treats the missing
  // parts.
  return "<method name=\"Average\" show_sub_sets=\"0.5\">\n"
         "  <protocol><average><parameter name=\"num_peptides\">3</parameter></average></protocol>\n"
         "</method>\n";
}

// The order is reporter, precursor, average; tests that pick a method by position depend on it.
inline std::string fixture() { return document(reporterMethod() + precursorMethod() + averageMethod()); }

}  // namespace quant_test
