// The known names nearest to a misspelt one, for messages that name an unknown column.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/table_data.h"

namespace kv {

// The names of `known` nearest to `name` by edit distance, letter case aside, at most three in
// their order in `known`; none unless within a third of the name's length.
std::vector<std::string_view> NearestNames(std::string_view name, const std::vector<std::string_view>& known);

// "'A'", "'A' or 'B'", "'A', 'B' or 'C'".
std::string QuotedNames(const std::vector<std::string_view>& names);

// "; did you mean 'A' or 'B'?" for the nearest names; empty when none is near.
std::string DidYouMean(std::string_view name, const std::vector<std::string_view>& known);

// The names of a table's columns, in their order (they point into the table).
std::vector<std::string_view> ColumnNames(const TTableData& table);

}  // namespace kv
