// Writing and strictly reading "manifest.json", on the project's strict JSON
// reader (duplicate keys and nesting beyond 128 levels refused).
#include "storage/backup/manifest.h"

#include <openssl/evp.h>

#include <array>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>

#include "storage/json/value.h"
#include "storage/json/writer.h"

namespace ov {
namespace {

enum Field : int { kFormat, kAppVersion, kSchemaVersion, kCreatedAt, kReason, kDatabaseBytes, kDatabaseSha256,
                   kBookNames, kEntryCount, kFieldCount };

constexpr std::array<std::string_view, kFieldCount> kKeys = {
    "format", "appVersion", "schemaVersion", "createdAt", "reason",
    "databaseBytes", "databaseSha256", "bookNames", "entryCount"};

std::optional<std::uint64_t> as_u64(const json::Value& v) {
  if (v.is_integer()) return v.as_int() >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(v.as_int())) : std::nullopt;
  if (v.type() == json::Value::Type::Unsigned) return v.as_unsigned();
  return std::nullopt;
}

// Only the type of each value is checked here; their meaning is the callers'.
bool assign(BackupManifest& m, int field, const json::Value& v) {
  auto text = [&](std::string& out) {
    if (!v.is_string()) return false;
    out = v.as_string();
    return true;
  };
  auto signed64 = [&](std::int64_t& out) {
    if (!v.is_integer()) return false;
    out = v.as_int();
    return true;
  };
  switch (field) {
    case kFormat: {
      auto u = as_u64(v);
      if (!u || *u > std::numeric_limits<std::uint32_t>::max()) return false;
      m.format = static_cast<std::uint32_t>(*u);
      return true;
    }
    case kDatabaseBytes: {
      auto u = as_u64(v);
      if (!u) return false;
      m.database_bytes = *u;
      return true;
    }
    case kSchemaVersion: return signed64(m.schema_version);
    case kEntryCount: return signed64(m.entry_count);
    case kAppVersion: return text(m.app_version);
    case kCreatedAt: return text(m.created_at);
    case kReason: return text(m.reason);
    case kDatabaseSha256: return text(m.database_sha256);
    case kBookNames:
      if (!v.is_array()) return false;
      m.book_names.clear();
      for (const auto& item : v.items()) {
        if (!item.is_string()) return false;
        m.book_names.push_back(item.as_string());
      }
      return true;
    default: return false;
  }
}

std::optional<BackupManifest> from_value(const json::Value& root) {
  BackupManifest m;
  if (root.is_array()) {
    if (root.items().size() != kFieldCount) return std::nullopt;
    for (int f = 0; f < kFieldCount; ++f)
      if (!assign(m, f, root.items()[static_cast<std::size_t>(f)])) return std::nullopt;
    return m;
  }
  if (!root.is_object()) return std::nullopt;
  // The reader has already refused a key given twice; other keys are skipped.
  for (int f = 0; f < kFieldCount; ++f) {
    const json::Value* v = root.find(kKeys[static_cast<std::size_t>(f)]);
    if (!v || !assign(m, f, *v)) return std::nullopt;
  }
  return m;
}

}  // namespace

std::string manifest_json(const BackupManifest& m) {
  std::string out = "{\n";
  auto member = [&](std::string_view key) {
    out += "  ";
    json::append_quoted(out, key);
    out += ": ";
  };
  auto text_member = [&](std::string_view key, std::string_view value) {
    member(key);
    json::append_quoted(out, value);
    out += ",\n";
  };
  member("format");
  out += std::to_string(m.format) + ",\n";
  text_member("appVersion", m.app_version);
  member("schemaVersion");
  out += std::to_string(m.schema_version) + ",\n";
  text_member("createdAt", m.created_at);
  text_member("reason", m.reason);
  member("databaseBytes");
  out += std::to_string(m.database_bytes) + ",\n";
  text_member("databaseSha256", m.database_sha256);
  member("bookNames");
  if (m.book_names.empty()) {
    out += "[]";
  } else {
    out += "[\n";
    for (std::size_t i = 0; i < m.book_names.size(); ++i) {
      out += "    ";
      json::append_quoted(out, m.book_names[i]);
      out += i + 1 < m.book_names.size() ? ",\n" : "\n";
    }
    out += "  ]";
  }
  out += ",\n";
  member("entryCount");
  out += std::to_string(m.entry_count) + "\n}";
  return out;
}

Result<BackupManifest> parse_manifest(std::string_view text) {
  // The library would skip a byte-order mark; the manifest has none.
  if (text.starts_with("\xEF\xBB\xBF")) return fail(AppError::integrity("backup_corrupt"));
  auto root = json::parse(text, json::kMaxNesting);
  auto manifest = root ? from_value(*root) : std::nullopt;
  if (!manifest) return fail(AppError::integrity("backup_corrupt"));
  return *std::move(manifest);
}

namespace {

// OpenSSL sets its library context up on first use, and an allocation that
// fails in that set-up leaves it with null locks that the next digest
// dereferences: a crash, not an error. So the SHA-256 method is fetched once
// as the process starts, while memory is there, and serves every digest.
const EVP_MD* sha256_method() {
  static EVP_MD* const method = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return method;
}
[[maybe_unused]] const EVP_MD* const kSha256AtStart = sha256_method();

}  // namespace

// The digest fails only for want of memory (OpenSSL allocates its context
// and the algorithm's state), which throws like any allocation: the backup or
// restore around it contains it and fails, and the process goes on.
Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_) throw std::bad_alloc();
  const EVP_MD* method = sha256_method();
  if (!method || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), method, nullptr) != 1) {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_));
    throw std::bad_alloc();
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha256::update(std::span<const std::byte> data) {
  if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data.data(), data.size()) != 1) throw std::bad_alloc();
}

std::string Sha256::hex() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), digest.data(), &len) != 1) throw std::bad_alloc();
  std::string out;
  out.reserve(2 * len);
  for (unsigned int i = 0; i < len; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0xF]);
  }
  return out;
}

std::string sha256_hex(std::span<const std::byte> data) {
  Sha256 sha;
  sha.update(data);
  return sha.hex();
}

}  // namespace ov
