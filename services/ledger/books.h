// Creating, renaming, activating, archiving and removing books, and the
// purposes and VAT switch of a book; each answers with the new workspace.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/error.h"
#include "services/ledger/profiles.h"
#include "services/ledger/workspace.h"

namespace ov {

class Connection;

// Inserts a book row with its system accounts and the categories of its
// purposes; the caller holds the unit of work and has checked every input.
Result<std::int64_t> insert_book_with_accounts(Connection& connection, std::string_view name,
                                               std::string_view currency, const std::vector<std::string>& profiles,
                                               bool is_sample, const Clock& clock = system_clock());

// Adds the categories of the purposes that the book does not hold yet under
// the same name at the top level; nothing is renamed or removed.
Status add_profile_categories(Connection& connection, std::int64_t book_id, std::string_view currency,
                              const std::vector<std::string>& profiles, const Clock& clock = system_clock());

Result<Workspace> create_and_activate_book(Connection& connection, const std::vector<std::string>& profiles,
                                           std::string_view name, std::optional<std::string_view> currency,
                                           const Clock& clock = system_clock());
Result<Workspace> set_book_name(Connection& connection, std::int64_t book_id, std::string_view name,
                                const Clock& clock = system_clock());
Result<Workspace> activate_book(Connection& connection, std::int64_t book_id);
Result<Workspace> archive_book(Connection& connection, std::int64_t book_id, bool archived,
                               const Clock& clock = system_clock());
Result<Workspace> change_book_profiles(Connection& connection, std::int64_t book_id,
                                       const std::vector<std::string>& profiles,
                                       const Clock& clock = system_clock());
Result<Workspace> set_book_vat(Connection& connection, std::int64_t book_id, bool enabled,
                               const Clock& clock = system_clock());

// Deletes a book for good after the typed name matched, keeping a
// "pre-delete" backup of the whole database in backups/pre-restore first.
// The workspace is read inside the deletion's unit of work, so a deletion is
// never reported as failed once it has been kept.
Result<Workspace> remove_book(Connection& connection, const std::filesystem::path& data_folder,
                              std::string_view app_version, std::int64_t book_id, std::string_view typed_name,
                              const Clock& clock = system_clock());

}  // namespace ov
