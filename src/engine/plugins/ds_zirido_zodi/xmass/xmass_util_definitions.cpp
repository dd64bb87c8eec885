/*
 * Loads the parameter definitions that apply to one analysis type from an XML file. For each
 * parameter element the code first checks its spectrumtype children, then gathers its texts into a
 * ParameterText, and finally enters an extractor built from them into the definition maps and the
 * collection. All steps share one navigator and its current position, so every IntoElem needs its
 * OutOfElem and the position must be restored between the two passes over the children.
 */
#include <cstdlib>

#include "aida/aida_content_exception.h"
#include "aida/aida_log.h"
#include "aida/text_helpers.h"
#include "ntb/xml_navigator.h"
#include "pal/file_name_match.h"
#include "xmass/i_type_extractor.h"
#include "xmass/xmass_util.h"

// The parameter-definition file of CXMassUtil.

namespace ZDAL::AIDA::XMASS {

namespace {

const char* const kUnknownTag = "Unknown tag in XMASS-XML parameter file found";

// What one "parameter" element says about its parameter.
struct ParameterText {
  std::string name;
  std::string displayName;
  std::string group;
  std::string unit;
  std::string basetype;
  std::string defaultText;
  std::string description;
  std::string displayOrder;
  // Stays -1 when the type element gives no dimension.
  int dimension = -1;
  // Each pair holds the zero-based position of a value element and its text.
  std::vector<std::pair<int, std::string>> values;
};

// True when a "spectrumtype" child of the current element names `analysisType`.
bool applies(CXmlNavigator& xml, int analysisType)
{
  // The search stops on the first match and leaves the navigator there, so the caller has to
  // restore the position. A parameter without any spectrumtype child applies to no type.
  while (xml.FindChildElem("spectrumtype")) {
    if (CXMassUtil::MatchesAnalysisType(analysisType, xml.GetChildAttrib("value"))) return true;
  }
  return false;
}

void readChildren(CXmlNavigator& xml, ParameterText& text)
{
  while (xml.FindChildElem()) {
    const std::string tag = xml.GetChildTagName();
    if (tag == "name") {
      text.name = xml.GetChildData();
    } else if (tag == "displayname") {
      text.displayName = xml.GetChildData();
    } else if (tag == "unit") {
      text.unit = xml.GetChildData();
    } else if (tag == "description") {
      text.description = xml.GetChildData();
    } else if (tag == "displayorder") {
      text.displayOrder = xml.GetChildData();
    } else if (tag == "group") {
      // Repeated group elements accumulate: "A" followed by "B" becomes "A B". Trimming removes
      // the leading space that the first one would otherwise keep.
      text.group += " " + xml.GetChildData();
      Trim(text.group);
    } else if (tag == "type") {
      CXMassUtil::ReadXMLParameterType(text.basetype, text.defaultText, text.dimension, text.values, xml);
    } else if (tag != "usage" && tag != "spectrumtype") {
      CAIDALog::Instance().LogText(kUnknownTag, kAidaLogWarning);
    }
  }
}

void enter(TypedDefinitionMaps& maps, ParameterIdMap& ids, ParameterDefinitionCollectionAllTypes& collection,
           const ParameterText& text, int id)
{
  // Names must be unique among the parameters entered. The same name may appear twice in the file
  // as long as only one of the elements applies to the analysis type.
  if (!ids.emplace(text.name, id).second) {
    throw CAIDAContentException(18, "XMassUtil", __LINE__, "CXMassUtil::AddXMLParameterToMap");
  }
  const boost::shared_ptr<ITypeExtractor> extractor = ITypeExtractor::Factory(text.basetype, text.dimension, id, text.name);
  extractor->SetDisplayName(text.displayName);
  extractor->SetGroup(text.group);
  extractor->SetUnit(text.unit);
  extractor->SetDefault(text.defaultText);
  extractor->SetValueList(text.values);
  // Description and display order are passed on only when present, so an absent element does not
  // overwrite what the extractor starts with.
  if (!text.description.empty()) extractor->SetDescription(text.description);
  if (!text.displayOrder.empty()) extractor->SetDisplayOrder(std::atoi(text.displayOrder.c_str()));
  extractor->AddToDefinitions(maps);
  extractor->AddToCollection(collection);
}

}  // namespace

bool CXMassUtil::ReadXMLParameterFile(TypedDefinitionMaps& maps, ParameterIdMap& ids,
                                      ParameterDefinitionCollectionAllTypes& collection, const std::string& path,
                                      int analysisType)
{
  CXmlNavigator xml;
  // False is reserved for a file that cannot be loaded. A loaded document without an xmass element
  // counts as success and adds nothing.
  if (!xml.Load(PAL::resolvePathNoCase(path))) return false;
  if (!xml.FindElem("xmass")) return true;
  while (xml.FindChildElem("parameter")) {
    const std::string id = xml.GetChildAttrib("id");
    // A non-numeric id becomes 0 through atoi and is later dropped by the id > 0 test.
    if (!id.empty()) AddXMLParameterToMap(maps, ids, collection, xml, std::atoi(id.c_str()), analysisType);
  }
  return true;
}

void CXMassUtil::AddXMLParameterToMap(TypedDefinitionMaps& maps, ParameterIdMap& ids,
                                      ParameterDefinitionCollectionAllTypes& collection, CXmlNavigator& xml, int id,
                                      int analysisType)
{
  xml.IntoElem();
  // The position is saved before the spectrumtype search moves it; without the restore,
  // readChildren would miss the children already passed.
  xml.SavePos("parameter");
  const bool wanted = applies(xml, analysisType);
  xml.RestorePos("parameter");
  if (wanted) {
    ParameterText text;
    readChildren(xml, text);
    if (!text.name.empty() && id > 0) enter(maps, ids, collection, text, id);
  }
  // Runs for skipped parameters too, because the caller's loop looks for the next parameter from
  // the parent level.
  xml.OutOfElem();
}

bool CXMassUtil::ReadXMLParameterType(std::string& basetype, std::string& defaultText, int& dimension,
                                      std::vector<std::pair<int, std::string>>& values, CXmlNavigator& xml)
{
  xml.IntoElem();
  // Only the value list is reset; the other outputs keep their previous content when their tag is
  // absent.
  values.clear();
  values.reserve(10);
  while (xml.FindChildElem()) {
    const std::string tag = xml.GetChildTagName();
    if (tag == "basetype") {
      basetype = xml.GetChildData();
    } else if (tag == "default") {
      defaultText = xml.GetChildData();
    } else if (tag == "dimension") {
      dimension = std::atoi(xml.GetChildData().c_str());
    } else if (tag == "value") {
      // The size before insertion serves as the index, so values are numbered 0, 1, 2 in file
      // order.
      values.emplace_back(static_cast<int>(values.size()), xml.GetChildData());
    } else {
      CAIDALog::Instance().LogText(kUnknownTag, kAidaLogWarning);
    }
  }
  return xml.OutOfElem();
}

}  // namespace ZDAL::AIDA::XMASS
