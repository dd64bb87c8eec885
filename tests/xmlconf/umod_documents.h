#pragma once
// Unimod documents made by the tests and the benchmarks: small ones of given contents, and
// files shaped like the public one of any size. Needs no test framework.

#include <string>

namespace umod_test {

const char* const kNamespace = "http://www.unimod.org/xmlns/schema/unimod_2";

// A document with the given container contents; a null content leaves the container out.
inline std::string document(const char* elements, const char* modifications, const char* aminoAcids,
                            const char* bricks) {
  std::string text = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<umod:unimod xmlns:umod=\"") +
                     kNamespace + "\" majorVersion=\"2\" minorVersion=\"0\">\n";
  auto add = [&](const char* name, const char* content) {
    if (content != nullptr) text += std::string("<umod:") + name + ">" + content + "</umod:" + name + ">\n";
  };
  add("elements", elements);
  add("modifications", modifications);
  add("amino_acids", aminoAcids);
  add("mod_bricks", bricks);
  return text + "</umod:unimod>\n";
}

// A file shaped like the public one (about 1.2 KB a modification: poster and dates, four
// specificities with notes, a delta of three elements, an alternative name and two references),
// with `modifications` modifications titled "Generated1" ... and the elements they use.
inline std::string publicShapedDocument(int modifications) {
  static const char* const kSites[] = {"K", "S", "T", "Y"};
  std::string mods;
  mods.reserve(static_cast<std::size_t>(modifications) * 1300);
  for (int i = 1; i <= modifications; ++i) {
    const std::string n = std::to_string(i);
    mods += "\n    <umod:mod title=\"Generated" + n + "\" full_name=\"Generated modification number " + n +
            "\" username_of_poster=\"unimod\" group_of_poster=\"admin\" date_time_posted=\"2002-08-19 19:17:11\" "
            "date_time_modified=\"2006-10-15 19:52:06\" approved=\"1\" record_id=\"" + n + "\">";
    for (const char* site : kSites) {
      mods += std::string("\n      <umod:specificity hidden=\"1\" site=\"") + site +
              "\" position=\"Anywhere\" classification=\"Post-translational\" spec_group=\"1\">"
              "\n        <umod:misc_notes>Seen on this site in a study</umod:misc_notes>\n      </umod:specificity>";
    }
    mods += "\n      <umod:delta mono_mass=\"42.010565\" avge_mass=\"42.0367\" composition=\"H(2) C(2) O\">"
            "\n        <umod:element symbol=\"H\" number=\"2\"/>\n        <umod:element symbol=\"C\" number=\"2\"/>"
            "\n        <umod:element symbol=\"O\" number=\"1\"/>\n      </umod:delta>"
            "\n      <umod:alt_name>Generated alternative " + n + "</umod:alt_name>"
            "\n      <umod:xref>\n        <umod:text>" + n + "</umod:text>\n        <umod:source>PubMed PMID</umod:source>"
            "\n        <umod:url/>\n      </umod:xref>"
            "\n      <umod:xref>\n        <umod:text>Generated reference</umod:text>\n        <umod:source>Other</umod:source>"
            "\n        <umod:url>http://www.example.org/" + n + "</umod:url>\n      </umod:xref>\n    </umod:mod>";
  }
  return document(
      "<umod:elem title=\"H\" full_name=\"Hydrogen\" avge_mass=\"1.00794\" mono_mass=\"1.007825035\"/>"
      "<umod:elem title=\"C\" full_name=\"Carbon\" avge_mass=\"12.0107\" mono_mass=\"12\"/>"
      "<umod:elem title=\"O\" full_name=\"Oxygen\" avge_mass=\"15.9994\" mono_mass=\"15.99491463\"/>",
      mods.c_str(), "<umod:aa title=\"A\" three_letter=\"Ala\" avge_mass=\"71.0779\" mono_mass=\"71.037114\"/>",
      "<umod:brick title=\"H\" avge_mass=\"1.0079\" mono_mass=\"1.007825\"/>");
}

}  // namespace umod_test
