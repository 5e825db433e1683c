// One import row from its cells to a preview row and, when clean, a row to post.
#include "services/import/row_plan.h"

#include <algorithm>

#include "core/money.h"
#include "core/search_text.h"
#include "core/unicode_text.h"
#include "services/ledger/categories.h"
#include "services/ledger/names.h"
#include "services/ledger/rate_text.h"
#include "services/planning/activity_list.h"
#include "storage/repo/activities_goals.h"
#include "storage/repo/cards_parties.h"
#include "storage/repo/currency_amounts.h"

namespace ov {
namespace {

// Workbooks of the 1904 system count their serial days from 1904-01-01.
constexpr double kSerial1904Offset = 1462;

// A name the run could not give a new category or person.
std::optional<std::string_view> new_name_problem(std::string_view name) {
  if (!checked_name(name)) return kRowNameTooLong;
  return std::nullopt;
}

bool usable_account(const Account& a) {
  if (a.is_system || a.archived_at) return false;
  return a.subtype == AccountSubtype::Cash || a.subtype == AccountSubtype::Bank ||
         a.subtype == AccountSubtype::CreditCard;
}

const ImportCell* cell_of(const ImportRowContext& context, std::span<const ImportCell> cells, ImportField field) {
  auto it = context.columns.find(field);
  if (it == context.columns.end() || it->second >= cells.size()) return nullptr;
  return &cells[it->second];
}

std::string field_text(const ImportRowContext& context, std::span<const ImportCell> cells, ImportField field) {
  const ImportCell* cell = cell_of(context, cells, field);
  return cell ? cell_text(*cell) : std::string();
}

// "tl", "TL" and the lira sign all name the lira.
std::string currency_word(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (upper == "TL" || upper == "\u20BA") return "TRY";
  return upper;
}

std::string first_word(std::string_view text) {
  std::size_t pos = 0;
  std::size_t start = std::string_view::npos;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const bool space = is_white_space(next_scalar(text, pos));
    if (space && start != std::string_view::npos) return std::string(text.substr(start, at - start));
    if (!space && start == std::string_view::npos) start = at;
  }
  return start == std::string_view::npos ? std::string() : std::string(text.substr(start));
}

std::optional<Date> read_row_date(const ImportRowContext& context, std::span<const ImportCell> cells,
                                  ImportProblems& problems, ImportRunningLists& lists) {
  const ImportCell* cell = cell_of(context, cells, ImportField::Date);
  if (!cell || cell->is_empty()) {
    add_import_problem(problems, kRowMissingDate);
    return std::nullopt;
  }
  std::optional<Date> date;
  if (cell->is_date()) {
    date = cell->date();
  } else if (cell->is_number()) {
    date = date_from_serial(context.date1904 ? cell->number() + kSerial1904Offset : cell->number());
    if (!date) add_import_problem(problems, kRowInvalidDate);
  } else {
    const DateParse parsed = parse_import_date(cell->text());
    switch (parsed.type) {
      case DateParse::Type::Exact: date = parsed.date; break;
      case DateParse::Type::Ambiguous:
        if (context.date_order == DateOrder::DMY) {
          date = parsed.date;
        } else if (context.date_order == DateOrder::MDY) {
          date = parsed.month_first;
        } else {
          add_import_problem(problems, kRowAmbiguousDate);
          lists.needs_date_order = true;
        }
        break;
      case DateParse::Type::Invalid: add_import_problem(problems, kRowInvalidDate); break;
    }
  }
  if (date && context.lock_date && *date <= *context.lock_date) add_import_problem(problems, kRowPeriodLocked);
  return date;
}

const Account* read_row_account(const ImportRowContext& context, const ImportLookups& lookups,
                                const std::string& text, ImportProblems& problems, ImportRunningLists& lists) {
  const Account* account = nullptr;
  if (!text.empty()) {
    account = lookups.find_account(text);
    if (!account) {
      if (std::ranges::find(lists.unknown_accounts, text) == lists.unknown_accounts.end())
        lists.unknown_accounts.push_back(text);
      if (context.unknown_to_default) {
        if (context.default_account) account = &*context.default_account;
      } else {
        add_import_problem(problems, kRowUnknownAccount);
      }
    }
  } else if (context.default_account) {
    account = &*context.default_account;
  }
  if (!account && !has_unknown_account_problem(problems)) add_import_problem(problems, kRowMissingAccount);
  return account;
}

struct AmountAndKind {
  std::optional<std::int64_t> amount;  // positive once the kind is known
  ImportRowKind kind = ImportRowKind::Unknown;
};

// A positive amount takes the kind; anything else is refused as negative.
void take_positive(AmountAndKind& out, std::int64_t amount, ImportRowKind kind, ImportProblems& problems) {
  if (amount > 0) {
    out.amount = amount;
    out.kind = kind;
  } else {
    add_import_problem(problems, kRowNegativeAmount);
  }
}

AmountAndKind read_amount_and_kind(const ImportRowContext& context, std::span<const ImportCell> cells,
                                   MinorDigits digits, ImportProblems& problems, ImportRunningLists& lists) {
  const AmountContext amounts{context.columns, cells, digits, context.decimal_mark, lists.needs_decimal};
  AmountAndKind out;
  if (context.columns.contains(ImportField::Amount)) {
    const std::optional<std::int64_t> amount = parse_import_amount(amounts, ImportField::Amount, problems);
    if (!amount) {
      // nothing to go on
    } else if (*amount == 0) {
      // Zero is neither income nor expense; calling it negative as well would mislead.
      add_import_problem(problems, kRowZeroAmount);
    } else if (context.columns.contains(ImportField::Kind)) {
      const ImportRowKind kind = parse_kind_word(kind_cell_text(context.columns, cells));
      if (kind == ImportRowKind::Unknown) {
        add_import_problem(problems, kRowUnknownKind);
      } else {
        take_positive(out, *amount, kind, problems);
      }
    } else if (context.amount_mode == AmountMode::Signed) {
      // The reader negates a positive 64-bit value, so the magnitude always fits.
      out = *amount > 0 ? AmountAndKind{*amount, ImportRowKind::Income} : AmountAndKind{-*amount, ImportRowKind::Expense};
    } else if (context.amount_mode == AmountMode::Income) {
      take_positive(out, *amount, ImportRowKind::Income, problems);
    } else if (context.amount_mode == AmountMode::Expense) {
      take_positive(out, *amount, ImportRowKind::Expense, problems);
    }
  } else {
    const std::optional<std::int64_t> income = parse_import_amount(amounts, ImportField::Income, problems);
    const std::optional<std::int64_t> expense = parse_import_amount(amounts, ImportField::Expense, problems);
    const bool has_income = income && *income != 0;
    const bool has_expense = expense && *expense != 0;
    if (has_income && has_expense) {
      add_import_problem(problems, kRowBothAmounts);
    } else if (has_income) {
      take_positive(out, *income, ImportRowKind::Income, problems);
    } else if (has_expense) {
      take_positive(out, *expense, ImportRowKind::Expense, problems);
    }
  }
  if (out.kind == ImportRowKind::Unknown) {
    out.amount.reset();
    if (!has_amount_problem(problems) && !context.amount_mode_open) add_import_problem(problems, kRowMissingAmount);
  }
  return out;
}

struct CategoryChoice {
  std::string name;
  std::optional<std::string> subcategory;
  std::optional<std::int64_t> default_id;
  bool settled = false;  // a category the run can post to
};

CategoryChoice read_row_category(const ImportRowContext& context, const ImportLookups& lookups, bool income,
                                 const std::string& text, const std::string& sub_text, ImportProblems& problems,
                                 ImportRunningLists& lists) {
  CategoryChoice choice;
  if (text.empty()) {
    const auto& fallback = income ? context.default_income_category : context.default_expense_category;
    if (fallback) {
      choice = {fallback->name, std::nullopt, fallback->id, true};
    } else {
      add_import_problem(problems, kRowMissingCategory);
    }
    return choice;
  }
  const std::optional<std::string> sub = sub_text.empty() ? std::nullopt : std::optional<std::string>(sub_text);
  const auto& categories = income ? lookups.income_categories : lookups.expense_categories;
  bool planned_new = true;
  std::int64_t parent_id = 0;  // the found category a new subcategory goes under
  if (auto it = categories.find(fold_search_text(text)); it != categories.end()) {
    choice.name = it->second.name;
    choice.subcategory = sub;
    parent_id = it->second.id;
    planned_new = sub && !lookups.subcategories.contains(subcategory_key(it->second.id, *sub));
  } else {
    choice.name = text;
    choice.subcategory = sub;
  }
  if (!planned_new) {
    choice.settled = true;
  } else if (context.create_missing) {
    // The names the run will create must pass the checks it makes on them.
    const bool new_top = parent_id == 0;
    std::optional<std::string_view> problem;
    if (new_top) problem = new_name_problem(choice.name);
    if (!problem && choice.subcategory) problem = new_name_problem(*choice.subcategory);
    const auto taken = [&](std::int64_t parent, std::string_view name) {
      const auto trimmed = checked_name(name);
      return trimmed && lookups.taken_category_names.contains(category_name_key(income, parent, *trimmed));
    };
    if (!problem && ((new_top && taken(0, choice.name)) ||
                     (!new_top && choice.subcategory && taken(parent_id, *choice.subcategory))))
      problem = kRowCategoryNameTaken;
    if (problem) {
      add_import_problem(problems, *problem);
      return choice;
    }
    choice.settled = true;
    if (!find_new_category(lists.new_categories, income, choice.name, choice.subcategory))
      lists.new_categories.push_back(NewCategory{choice.name, income, choice.subcategory});
  } else {
    add_import_problem(problems, kRowUnknownCategory);
  }
  return choice;
}

// amount × rate in the base currency's minor units, half up; nothing when it
// does not fit.
std::optional<std::int64_t> base_amount_of(std::int64_t amount, std::optional<Micro> rate, MinorDigits digits,
                                           MinorDigits base_digits) {
  if (!rate) return amount;
  auto converted = convert_at_rate(amount, *rate, digits, base_digits);
  if (!converted) return std::nullopt;
  return *converted;
}

}  // namespace

const Account* ImportLookups::find_account(std::string_view text) const {
  auto it = account_by_name.find(fold_search_text(text));
  return it == account_by_name.end() ? nullptr : &accounts[it->second];
}

const Account* ImportLookups::account_by_id(std::int64_t id) const {
  for (const Account& a : accounts)
    if (a.id == id) return &a;
  return nullptr;
}

std::string category_name_key(bool income, std::int64_t parent_id, std::string_view name) {
  std::string key = income ? "+" : "-";
  key += std::to_string(parent_id);
  key += '\x1f';
  key += name;
  return key;
}

std::string subcategory_key(std::int64_t parent_id, std::string_view name) {
  std::string key = std::to_string(parent_id);
  key += '\x1f';
  key += fold_search_text(name);
  return key;
}

Result<ImportLookups> build_import_lookups(Connection& connection, const Book& book) {
  ImportLookups lookups;
  for (Account& a : OV_TRY(query_accounts(connection, book.id))) {
    const AccountType type = account_type(a.subtype);
    const bool category_type = type == AccountType::Income || type == AccountType::Expense;
    if (category_type && (a.is_system || a.archived_at))
      lookups.taken_category_names.insert(category_name_key(type == AccountType::Income, a.parent_id.value_or(0), a.name));
    if (!usable_account(a)) continue;
    lookups.account_by_name.emplace(fold_search_text(a.name), lookups.accounts.size());
    lookups.accounts.push_back(std::move(a));
  }
  for (const bool income : {true, false}) {
    auto& top = income ? lookups.income_categories : lookups.expense_categories;
    for (const CategoryView& c : OV_TRY(load_category_tree(connection, book.id, income, false))) {
      if (c.parent_id) {
        lookups.subcategories.insert(subcategory_key(*c.parent_id, c.name));
      } else {
        top.insert_or_assign(fold_search_text(c.name), ImportCategoryRef{c.id, c.name});
      }
    }
  }
  for (const Party& p : OV_TRY(query_parties(connection, book.id))) lookups.parties.insert(fold_search_text(p.name));

  // A name that two active activities share names neither of them.
  std::unordered_map<std::string, std::int64_t> by_name;
  std::unordered_set<std::string> shared;
  for (const Activity& a : OV_TRY(query_activities(connection, book.id, ActivityPeriod{}))) {
    if (a.archived) continue;
    std::string key = fold_search_text(a.name);
    if (!by_name.emplace(key, a.id).second) shared.insert(std::move(key));
  }
  for (const std::string& key : shared) by_name.erase(key);
  lookups.activities = std::move(by_name);
  for (const ActivityOption& option : OV_TRY(load_activity_options(connection, book.id, std::nullopt)))
    lookups.activities.insert_or_assign(fold_search_text(option.label), option.id);
  return lookups;
}

Result<PlannedRow> plan_import_row(Connection& connection, const ImportRowContext& context,
                                   const ImportLookups& lookups, std::uint64_t row_no,
                                   std::span<const ImportCell> cells, ImportRunningLists& lists) {
  PlannedRow planned;
  ImportPreviewRow& preview = planned.preview;
  ImportProblems& problems = preview.problems;
  preview.row = row_no;

  const std::optional<Date> date = read_row_date(context, cells, problems, lists);

  const std::string account_text = field_text(context, cells, ImportField::Account);
  const Account* account = read_row_account(context, lookups, account_text, problems, lists);

  const std::string currency = account ? account->currency : context.base_currency;
  const MinorDigits digits =
      currency == context.base_currency ? context.base_digits : OV_TRY(currency_minor_digits(connection, currency));

  const AmountAndKind amount = read_amount_and_kind(context, cells, digits, problems, lists);
  // The entry-kind rules take no income on a credit card.
  if (account && amount.kind == ImportRowKind::Income && account->subtype == AccountSubtype::CreditCard)
    add_import_problem(problems, kRowIncomeOnCard);

  const std::string currency_text = currency_word(field_text(context, cells, ImportField::Currency));
  if (!currency_text.empty() && account && currency_text != account->currency)
    add_import_problem(problems, kRowCurrencyMismatch);

  std::optional<std::string> rate_word;
  std::optional<Micro> rate;
  if (currency != context.base_currency) {
    std::string word = first_word(field_text(context, cells, ImportField::Rate));
    auto parsed = word.empty() ? std::optional<Micro>() : parse_exchange_rate(word).value_or(0);
    if (parsed && *parsed > 0) {
      rate = *parsed;
      rate_word = std::move(word);
    } else {
      add_import_problem(problems, kRowMissingRate);
    }
  }

  const bool has_kind = amount.kind != ImportRowKind::Unknown;
  const bool income = amount.kind == ImportRowKind::Income;
  CategoryChoice category;
  if (has_kind) {
    category = read_row_category(context, lookups, income, field_text(context, cells, ImportField::Category),
                                 field_text(context, cells, ImportField::Subcategory), problems, lists);
  }

  const std::string party_text = field_text(context, cells, ImportField::Party);
  if (!party_text.empty() && !lookups.parties.contains(fold_search_text(party_text))) {
    if (context.create_missing) {
      if (const auto problem = new_name_problem(party_text)) {
        add_import_problem(problems, *problem);
      } else if (!any_folded_name_equal(lists.new_parties, party_text)) {
        lists.new_parties.push_back(party_text);
      }
    } else {
      add_import_problem(problems, kRowUnknownParty);
    }
  }

  std::optional<std::int64_t> activity_id;
  const std::string activity_text = field_text(context, cells, ImportField::Activity);
  if (!activity_text.empty()) {
    if (auto it = lookups.activities.find(fold_search_text(activity_text)); it != lookups.activities.end()) {
      activity_id = it->second;
    } else {
      add_import_problem(problems, kRowUnknownActivity);
    }
  }

  const std::string description = field_text(context, cells, ImportField::Description);

  std::optional<std::int64_t> base_amount;
  if (has_kind && amount.amount) base_amount = base_amount_of(*amount.amount, rate, digits, context.base_digits);
  // A foreign amount worth less than a minor unit of the book's currency.
  if (base_amount && *base_amount < 1) add_import_problem(problems, kRowZeroBaseAmount);

  preview.date = date;
  preview.income = amount.kind;
  preview.amount = base_amount;
  preview.description = description;
  if (has_kind && !category.name.empty()) preview.category = category_label(category.name, category.subcategory);
  preview.account = account ? account->name : account_text;
  preview.party = party_text;

  if (problems.empty()) {
    const bool complete = date && account && has_kind && category.settled && base_amount;
    if (!complete) {
      add_import_problem(problems, kRowMissingAmount);
    } else {
      planned.row = ImportRow{
          .row = row_no,
          .date = *date,
          .income = income,
          .account_id = account->id,
          .currency = currency,
          .amount = *amount.amount,
          .base_amount = *base_amount,
          .rate = rate_word,
          .category = category.name,
          .subcategory = category.default_id ? std::nullopt : category.subcategory,
          .category_id = category.default_id,
          .party = party_text.empty() ? std::nullopt : std::optional<std::string>(party_text),
          .activity_id = activity_id,
          .description = description.empty() ? std::nullopt : std::optional<std::string>(description),
      };
    }
  }
  preview.status = problems.empty() ? ImportRowStatus::Ready : ImportRowStatus::Error;
  return planned;
}

}  // namespace ov
