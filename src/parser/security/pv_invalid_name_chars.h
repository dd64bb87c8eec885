#pragma once

namespace halvorn {

// The characters that user and group names of the search server's security files must not
// contain, in this order: blank > < \ / ` ; , + * and the double quote.
inline constexpr char pv_invalid_name_chars[] = " ><\\/`;,+*\"";

}  // namespace halvorn
