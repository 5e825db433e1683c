// Column detection: header row, header words, signature and the remembered mapping.
#include "services/import/columns.h"

#include <algorithm>
#include <array>

#include "core/search_text.h"
#include "core/unicode_text.h"
#include "storage/backup/manifest.h"
#include "storage/json/value.h"
#include "storage/json/writer.h"
#include "storage/repo/books.h"
#include "storage/repo/import_mappings.h"

namespace ov {
namespace {

constexpr std::array<std::string_view, kImportFieldCount> kFieldTexts{
    "date", "income", "expense", "amount", "kind", "description", "category",
    "subcategory", "account", "party", "activity", "currency", "rate"};

struct Alias {
  std::string_view folded;
  HeaderMatch match;
};

constexpr HeaderMatch field_match(ImportField f) { return {HeaderMatch::Type::Field, f}; }
constexpr HeaderMatch kAmbiguous{HeaderMatch::Type::Ambiguous, ImportField::Date};

constexpr std::array kAliases{
    Alias{"tarih", field_match(ImportField::Date)},
    Alias{"islem tarihi", field_match(ImportField::Date)},
    Alias{"kayit tarihi", field_match(ImportField::Date)},
    Alias{"gun", field_match(ImportField::Date)},
    Alias{"date", field_match(ImportField::Date)},
    Alias{"tur", field_match(ImportField::Kind)},
    Alias{"tip", field_match(ImportField::Kind)},
    Alias{"type", field_match(ImportField::Kind)},
    Alias{"islem turu", field_match(ImportField::Kind)},
    Alias{"islem tipi", field_match(ImportField::Kind)},
    Alias{"gelir/gider", field_match(ImportField::Kind)},
    Alias{"tutar", field_match(ImportField::Amount)},
    Alias{"islem tutari", field_match(ImportField::Amount)},
    Alias{"meblag", field_match(ImportField::Amount)},
    Alias{"miktar", field_match(ImportField::Amount)},
    Alias{"toplam", field_match(ImportField::Amount)},
    Alias{"amount", field_match(ImportField::Amount)},
    Alias{"gelir", field_match(ImportField::Income)},
    Alias{"gelir tutari", field_match(ImportField::Income)},
    Alias{"gelen", field_match(ImportField::Income)},
    Alias{"gelen tutar", field_match(ImportField::Income)},
    Alias{"giris", field_match(ImportField::Income)},
    Alias{"tahsilat", field_match(ImportField::Income)},
    Alias{"gider", field_match(ImportField::Expense)},
    Alias{"gider tutari", field_match(ImportField::Expense)},
    Alias{"giden", field_match(ImportField::Expense)},
    Alias{"giden tutar", field_match(ImportField::Expense)},
    Alias{"cikis", field_match(ImportField::Expense)},
    Alias{"odeme", field_match(ImportField::Expense)},
    Alias{"harcama", field_match(ImportField::Expense)},
    Alias{"aciklama", field_match(ImportField::Description)},
    Alias{"islem aciklamasi", field_match(ImportField::Description)},
    Alias{"islem", field_match(ImportField::Description)},
    Alias{"detay", field_match(ImportField::Description)},
    Alias{"not", field_match(ImportField::Description)},
    Alias{"notlar", field_match(ImportField::Description)},
    Alias{"description", field_match(ImportField::Description)},
    Alias{"kategori", field_match(ImportField::Category)},
    Alias{"gelir turu", field_match(ImportField::Category)},
    Alias{"gider turu", field_match(ImportField::Category)},
    Alias{"category", field_match(ImportField::Category)},
    Alias{"alt kategori", field_match(ImportField::Subcategory)},
    Alias{"altkategori", field_match(ImportField::Subcategory)},
    Alias{"subcategory", field_match(ImportField::Subcategory)},
    Alias{"hesap", field_match(ImportField::Account)},
    Alias{"hesap adi", field_match(ImportField::Account)},
    Alias{"kasa/banka", field_match(ImportField::Account)},
    Alias{"odeme sekli", field_match(ImportField::Account)},
    Alias{"account", field_match(ImportField::Account)},
    Alias{"kisi", field_match(ImportField::Party)},
    Alias{"cari", field_match(ImportField::Party)},
    Alias{"firma", field_match(ImportField::Party)},
    Alias{"musteri", field_match(ImportField::Party)},
    Alias{"tedarikci", field_match(ImportField::Party)},
    Alias{"kimden/kime", field_match(ImportField::Party)},
    Alias{"faaliyet", field_match(ImportField::Activity)},
    Alias{"proje", field_match(ImportField::Activity)},
    Alias{"tarla", field_match(ImportField::Activity)},
    Alias{"kanal", field_match(ImportField::Activity)},
    Alias{"sube", field_match(ImportField::Activity)},
    Alias{"urun", field_match(ImportField::Activity)},
    Alias{"is", field_match(ImportField::Activity)},
    Alias{"doviz", field_match(ImportField::Currency)},
    Alias{"doviz cinsi", field_match(ImportField::Currency)},
    Alias{"para birimi", field_match(ImportField::Currency)},
    Alias{"birim", field_match(ImportField::Currency)},
    Alias{"currency", field_match(ImportField::Currency)},
    Alias{"kur", field_match(ImportField::Rate)},
    Alias{"doviz kuru", field_match(ImportField::Rate)},
    Alias{"dovizli hesap kuru", field_match(ImportField::Rate)},
    Alias{"rate", field_match(ImportField::Rate)},
    Alias{"borc", kAmbiguous},
    Alias{"alacak", kAmbiguous},
    Alias{"b/a", kAmbiguous},
    Alias{"borc/alacak", kAmbiguous},
    Alias{"borc tutari", kAmbiguous},
    Alias{"alacak tutari", kAmbiguous},
};

bool is_non_empty(const ImportCell& cell) {
  if (cell.is_text()) return !trim_white_space(cell.text()).empty();
  return cell.is_number() || cell.is_date();
}

// Up to three sample texts of each column below the header row, in row
// order, from one walk over the cells the rows hold.
std::vector<std::vector<std::string>> column_samples(const ImportRows& rows, std::size_t header_row,
                                                     std::size_t width) {
  std::vector<std::vector<std::string>> samples(width);
  std::size_t open = width;  // columns with fewer than three
  for (std::size_t r = header_row + 1; r < rows.size() && open > 0; ++r) {
    const ImportRowView row = rows[r];
    for (std::size_t i = 0; i < row.held(); ++i) {
      const ImportCell& cell = row.held_cell(i);
      if (!is_non_empty(cell)) continue;
      std::vector<std::string>& taken = samples[row.held_column(i)];
      if (taken.size() == 3) continue;
      taken.push_back(cell_text(cell));
      if (taken.size() == 3) --open;
    }
  }
  return samples;
}

std::size_t non_empty_cells(const ImportRowView& row) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < row.held(); ++i) count += is_non_empty(row.held_cell(i)) ? 1 : 0;
  return count;
}

}  // namespace

std::string_view import_field_text(ImportField field) { return kFieldTexts[static_cast<std::size_t>(field)]; }

std::optional<ImportField> parse_import_field(std::string_view text) {
  for (std::size_t i = 0; i < kFieldTexts.size(); ++i)
    if (kFieldTexts[i] == text) return static_cast<ImportField>(i);
  return std::nullopt;
}

HeaderMatch match_header_alias(std::string_view text) {
  std::string folded = fold_search_text(trim_white_space(text));
  while (!folded.empty() && (folded.back() == ':' || folded.back() == '.')) folded.pop_back();
  const std::string_view key = trim_white_space(folded);
  for (const Alias& alias : kAliases)
    if (alias.folded == key) return alias.match;
  return {};
}

std::size_t detect_header_row(const ImportRows& rows) {
  std::size_t best = 0;
  std::size_t best_count = 0;
  for (std::size_t r = 0; r < rows.size() && r < 25; ++r) {
    const ImportRowView row = rows[r];
    std::size_t count = 0;
    for (std::size_t i = 0; i < row.held(); ++i) {
      const ImportCell& c = row.held_cell(i);
      if (c.is_text() && match_header_alias(c.text()).type != HeaderMatch::Type::None) ++count;
    }
    if (count > best_count) {
      best = r;
      best_count = count;
    }
  }
  if (best_count > 0) return best;
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (non_empty_cells(rows[r]) > 1) return r;
  return 0;
}

std::vector<std::string> header_texts(const ImportRows& rows, std::size_t header_row) {
  std::vector<std::string> texts(rows.width());
  if (header_row < rows.size()) {
    const ImportRowView row = rows[header_row];
    for (std::size_t i = 0; i < row.held(); ++i) texts[row.held_column(i)] = cell_text(row.held_cell(i));
  }
  return texts;
}

std::string header_signature(const std::vector<std::string>& headers) {
  std::string joined;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    if (i > 0) joined += '\x1F';
    joined += fold_search_text(trim_white_space(headers[i]));
  }
  return sha256_hex(std::as_bytes(std::span(joined.data(), joined.size())));
}

std::string import_mapping_text(const ImportMappingList& mapping) {
  json::Writer w;
  w.begin_array();
  for (const auto& entry : mapping) w.optional_string(entry);
  w.end_array();
  return w.take();
}

std::optional<ImportMappingList> parse_import_mapping_text(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  ImportMappingList mapping;
  for (const auto& item : parsed->items()) {
    if (item.is_null()) mapping.emplace_back();
    else if (item.is_string()) mapping.emplace_back(item.as_string());
    else return std::nullopt;
  }
  return mapping;
}

Result<ImportColumns> read_import_columns(Connection& connection, std::int64_t book_id,
                                          const std::filesystem::path& path, const std::optional<std::string>& sheet,
                                          std::optional<std::size_t> header_row, ImportFileSource& files) {
  OV_TRY(load_book(connection, book_id));
  const std::shared_ptr<const ImportFileRead> read = OV_TRY(files.read(path, sheet));
  const ImportRows& rows = read->sheet.rows;
  ImportColumns out;
  out.header_row = header_row && *header_row < rows.size() ? *header_row : detect_header_row(rows);
  const auto headers = header_texts(rows, out.header_row);
  const auto stored = OV_TRY(load_import_mapping(connection, book_id, header_signature(headers)));
  const std::optional<ImportMappingList> remembered =
      stored ? parse_import_mapping_text(*stored) : std::optional<ImportMappingList>();
  out.remembered = remembered.has_value();

  std::array<bool, kImportFieldCount> taken{};
  std::vector<std::vector<std::string>> samples = column_samples(rows, out.header_row, headers.size());
  for (std::size_t i = 0; i < headers.size(); ++i) {
    ImportColumn column;
    column.index = i;
    column.header = headers[i];
    const HeaderMatch match = match_header_alias(headers[i]);
    if (remembered) {
      if (i < remembered->size()) column.suggestion = (*remembered)[i];
    } else if (match.type == HeaderMatch::Type::Field && !taken[static_cast<std::size_t>(match.field)]) {
      taken[static_cast<std::size_t>(match.field)] = true;
      column.suggestion = std::string(import_field_text(match.field));
    }
    column.ambiguous = match.type == HeaderMatch::Type::Ambiguous;
    column.samples = std::move(samples[i]);
    out.columns.push_back(std::move(column));
  }
  out.data_rows = rows.size() > out.header_row + 1 ? rows.size() - out.header_row - 1 : 0;
  return out;
}

}  // namespace ov
