// Nearest names by edit distance.
#include "name_suggestion.h"

#include <algorithm>

#include "platform/text_utils.h"

namespace kv {

namespace {

// The edit distance of two names, letter case aside.
size_t NameDistance(std::string_view a, std::string_view b) {
  // One row of the distance table is enough: before step i, row[j] is the distance from the first
  // i - 1 characters of `a` to the first j of `b`. The start row is 0, 1, 2 and so on, the cost of
  // building `b` from nothing.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, as it is the diagonal of the next column.
      const size_t above = row[j];
      const bool same = UpCase(a[i - 1]) == UpCase(b[j - 1]);
      // The cheapest of dropping a character, adding one, or replacing one, which is free when
      // they match: "Nome" and "name" are 1 apart.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string_view> NearestNames(std::string_view name, const std::vector<std::string_view>& known) {
  size_t best = std::max<size_t>(1, name.size() / 3) + 1;
  std::vector<std::string_view> nearest;
  for (std::string_view candidate : known) {
    const size_t distance = NameDistance(name, candidate);
    if (distance < best) {
      best = distance;
      // A closer name makes those kept so far worthless.
      nearest.clear();
    }
    if (distance == best && nearest.size() < 3) nearest.push_back(candidate);
  }
  return nearest;
}

std::string QuotedNames(const std::vector<std::string_view>& names) {
  std::string text;
  // The first name is tested before the last, so a single one gets no "or".
  for (size_t i = 0; i < names.size(); ++i)
    text += std::string(i == 0 ? "'" : i + 1 == names.size() ? " or '" : ", '") + std::string(names[i]) + "'";
  return text;
}

std::string DidYouMean(std::string_view name, const std::vector<std::string_view>& known) {
  const std::vector<std::string_view> nearest = NearestNames(name, known);
  return nearest.empty() ? std::string() : "; did you mean " + QuotedNames(nearest) + "?";
}

std::vector<std::string_view> ColumnNames(const TTableData& table) {
  std::vector<std::string_view> names;
  for (const TFieldDef& field : table.Fields()) names.push_back(field.Name);
  return names;
}

}  // namespace kv
