// Filter texts of data tables: the equality of one column with a number or a quoted text, as in
// "Cod = 12", "Nome = 'O''Neil'" or "Tipo = 'SkyBox'".
#pragma once
#include <string>
#include <string_view>

#include "platform/table_data.h"

namespace kv {

// A parsed filter: the column and the value it must equal.
struct TFilterExpression {
  std::string Column;
  TFilterValue Value;
};

// Parses "Column = number" or "Column = 'text'" (a quote inside the text is doubled), with blanks
// anywhere between the parts. Raises EDatabaseError naming the filter for any other form.
TFilterExpression ParseFilter(std::string_view text);
// The text in quotes with every quote inside it doubled: O'Neil gives 'O''Neil'.
std::string QuotedStr(std::string_view text, char quote = '\'');

}  // namespace kv
