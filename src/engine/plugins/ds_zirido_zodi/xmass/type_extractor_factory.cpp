/*
 * Turns the basetype and dimension of a parameter into a concrete extractor. The basetype is first
 * reduced to a value kind, then the dimension picks the single-value or vector family, so "enum"
 * with dimension 1 ends as an extractor of std::vector<int>.
 */
#include "aida/aida_factory_exception.h"
#include "xmass/type_extractor.h"

namespace ZDAL::AIDA::XMASS {

namespace {

const char* const kSource = "TypeExtractor";

enum class BaseKind { kInt, kDouble, kString, kOther };

BaseKind kindOf(const std::string& basetype)
{
  // The comparison is exact, so "Int" counts as kOther and ends in the exception.
  if (basetype == "bool" || basetype == "int" || basetype == "enum") return BaseKind::kInt;
  if (basetype == "float" || basetype == "double") return BaseKind::kDouble;
  return basetype == "string" ? BaseKind::kString : BaseKind::kOther;
}

// Taking the alias template as a parameter lets one switch serve both families. Factory filters
// out kOther beforehand, so the null default is not reached from there.
template <template <typename> class Extractor>
boost::shared_ptr<ITypeExtractor> make(BaseKind kind, int id, const std::string& name)
{
  switch (kind) {
    case BaseKind::kInt: return boost::shared_ptr<ITypeExtractor>(new Extractor<int>(id, name));
    case BaseKind::kDouble: return boost::shared_ptr<ITypeExtractor>(new Extractor<double>(id, name));
    case BaseKind::kString: return boost::shared_ptr<ITypeExtractor>(new Extractor<std::string>(id, name));
    default: return nullptr;
  }
}

}  // namespace

boost::shared_ptr<ITypeExtractor> ITypeExtractor::Factory(const std::string& basetype, int dimension, int id,
                                                         const std::string& name)
{
  const BaseKind kind = kindOf(basetype);
  if (dimension == 0 && kind != BaseKind::kOther) return make<CTypeExtractor>(kind, id, name);
  if (dimension == 1 && kind != BaseKind::kOther) return make<CVectorTypeExtractor>(kind, id, name);
  // Both throws carry code 3 and differ in text: an unknown basetype with dimension 0 stops here,
  // while "string" with dimension 2 reaches the next line.
  if (dimension == 0) throw CAIDAFactoryException(3, kSource, __LINE__, "ITypeExtractor::Factory");
  throw CAIDAFactoryException(3, kSource, __LINE__, "could not determine type of parameter");
}

}  // namespace ZDAL::AIDA::XMASS
