// Income and expense categories: the two-level tree, creation under a
// parent, renaming, archiving with the tree, and merging one into another.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/entry_draft.h"
#include "core/error.h"
#include "storage/repo/accounts.h"

namespace ov {

class Connection;

struct CategoryView {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::int64_t> parent_id;
  bool archived = false;
  std::int64_t entry_count = 0;  // distinct posted entries on the category itself

  bool operator==(const CategoryView&) const = default;
};

// Each top-level category followed by its subcategories, then the orphans
// whose parent is not listed; an unknown book gives an empty list.
Result<std::vector<CategoryView>> load_categories(Connection& connection, std::int64_t book_id, bool income,
                                                  bool include_archived);
// The same list without reading the ledger: every entry_count is 0. For
// callers that need the names and the tree only (the import's lookups).
Result<std::vector<CategoryView>> load_category_tree(Connection& connection, std::int64_t book_id, bool income,
                                                     bool include_archived);
Result<CategoryView> create_category(Connection& connection, std::int64_t book_id, bool income,
                                     std::string_view name, std::optional<std::int64_t> parent_id,
                                     const Clock& clock = system_clock());
// category_mismatch unless the account is a non-system income or expense category.
Result<Account> load_category(Connection& connection, std::int64_t book_id, std::int64_t category_id);
Status rename_category(Connection& connection, std::int64_t book_id, std::int64_t category_id, std::string_view name);
// Archiving takes the subcategories along; restoring a subcategory restores its parent.
Status set_category_archived(Connection& connection, std::int64_t book_id, std::int64_t category_id, bool archived,
                             const Clock& clock = system_clock());
// Revises every posted entry on the source onto the target, then archives
// the source; returns the number of entries revised.
Result<std::int64_t> merge_categories(Connection& connection, std::int64_t book_id, std::int64_t source_id,
                                      const AccountRef& target, const Clock& clock = system_clock());
// The checks of a merge request (category_merge_same, category_mismatch,
// account_archived, category_has_children), then merge_categories.
Result<std::int64_t> merge_category(Connection& connection, std::int64_t book_id, std::int64_t from_id,
                                    std::int64_t into_id, const Clock& clock = system_clock());

}  // namespace ov
