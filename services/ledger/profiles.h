// The embedded catalogue of book purposes: what each offers on the setup
// screen, the categories it seeds and the entries of its demo book.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/amount.h"
#include "core/error.h"

namespace ov {

enum class DemoAccount : std::uint8_t { Cash, Bank };

// One income or expense of a demo book, booked `days_ago` days before today.
struct DemoEntry {
  bool income = false;
  std::string category;  // one of the profile's categories of that side
  DemoAccount account = DemoAccount::Cash;
  Amount amount = 0;  // minor units of TRY, positive
  int days_ago = 0;
  std::string description;
};

struct Profile {
  std::string id;
  std::string label;
  std::string description;
  std::string book_name;  // suggested name of a new book
  std::vector<std::string> income_categories;
  std::vector<std::string> expense_categories;
  Amount demo_cash_opening = 0;
  Amount demo_bank_opening = 0;
  std::vector<DemoEntry> demo_entries;
};

struct ProfileCatalog {
  std::vector<Profile> profiles;  // in the order the setup screen shows them

  // nullptr when no profile has the identifier (compared exactly).
  const Profile* find(std::string_view id) const;
};

// Checked once at first use and kept for the life of the process; every use
// after a failed check fails with profile_catalog_invalid (Unexpected).
Result<const ProfileCatalog*> profile_catalog();

// The catalogue check itself: unique identifiers, non-empty texts, demo
// entries on the profile's own categories with positive amounts.
Status check_profile_catalog(const ProfileCatalog& catalog);

// The purpose list of a book: not empty (profile_required), repeats dropped
// keeping the first, every identifier known (unknown_profile with `id`).
Result<std::vector<std::string>> checked_profile_ids(const std::vector<std::string>& ids);

}  // namespace ov
