// The manifest's exact text, its strict reader, and the SHA-256 digest text.
#include "storage/backup/manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace ov {
namespace {

BackupManifest sample() {
  BackupManifest m;
  m.format = 1;
  m.app_version = "0.1.0";
  m.schema_version = 8;
  m.created_at = "2026-03-01T08:45:10Z";
  m.reason = "auto";
  m.database_bytes = 4096;
  m.database_sha256 = std::string(64, 'a');
  m.book_names = {"Ev", "Çiftlik \"A\""};
  m.entry_count = 12;
  return m;
}

TEST(ManifestJson, WritesTheFixedLayout) {
  EXPECT_EQ(manifest_json(sample()),
            "{\n"
            "  \"format\": 1,\n"
            "  \"appVersion\": \"0.1.0\",\n"
            "  \"schemaVersion\": 8,\n"
            "  \"createdAt\": \"2026-03-01T08:45:10Z\",\n"
            "  \"reason\": \"auto\",\n"
            "  \"databaseBytes\": 4096,\n"
            "  \"databaseSha256\": \"" + std::string(64, 'a') + "\",\n"
            "  \"bookNames\": [\n"
            "    \"Ev\",\n"
            "    \"Çiftlik \\\"A\\\"\"\n"
            "  ],\n"
            "  \"entryCount\": 12\n"
            "}");
}

TEST(ManifestJson, EmptyBookListAndNegativeNumbersAndEscapes) {
  BackupManifest m = sample();
  m.book_names.clear();
  m.schema_version = -1;
  m.entry_count = 0;
  m.app_version = "a\\b\n\x01";
  std::string text = manifest_json(m);
  EXPECT_NE(text.find("  \"bookNames\": [],\n"), std::string::npos);
  EXPECT_NE(text.find("  \"schemaVersion\": -1,\n"), std::string::npos);
  EXPECT_NE(text.find("\"a\\\\b\\n\\u0001\""), std::string::npos);
  EXPECT_EQ(text.back(), '}');
}

TEST(ManifestParse, ReadsBackWhatWasWritten) {
  BackupManifest m = sample();
  auto parsed = parse_manifest(manifest_json(m));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, m);

  m.book_names.clear();
  m.format = 4294967295u;
  m.database_bytes = 18446744073709551615ull;
  m.schema_version = INT64_MIN;
  m.entry_count = INT64_MAX;
  parsed = parse_manifest(manifest_json(m));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, m);
}

TEST(ManifestParse, ArrayFormReadsLikeTheObjectForm) {
  auto parsed = parse_manifest(
      R"( [1, "0.1.0", 8, "2026-03-01T08:45:10Z", "auto", 4096, ")" + std::string(64, 'a') +
      R"(", ["Ev", "Çiftlik \"A\""], 12] )");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, sample());
}

TEST(ManifestParse, OtherKeysAreSkippedWhateverTheirValue) {
  std::string text = manifest_json(sample());
  text.insert(1, R"("extra": {"a": [1, {"b": null}], "c": 2}, "more": [[[]]], "x": 1.5,)");
  auto parsed = parse_manifest(text);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, sample());
}

// Replaces the value text of one member of the sample manifest.
std::string with_member(std::string_view key, std::string_view value) {
  std::string text = manifest_json(sample());
  std::string needle = "\"" + std::string(key) + "\": ";
  auto at = text.find(needle) + needle.size();
  auto end = key == "bookNames" ? text.find("]", at) + 1 : text.find_first_of(",\n", at);
  text.replace(at, end - at, value);
  return text;
}

TEST(ManifestParse, RefusesWrongTypesAndRanges) {
  struct Case {
    std::string_view key;
    std::string_view value;
  };
  const Case cases[] = {
      {"format", "-1"},          {"format", "4294967296"},  {"format", "1.0"},
      {"format", "1e0"},         {"format", "\"1\""},       {"format", "null"},
      {"format", "true"},        {"databaseBytes", "-5"},   {"databaseBytes", "18446744073709551616"},
      {"schemaVersion", "9223372036854775808"},             {"schemaVersion", "8.5"},
      {"entryCount", "-9223372036854775809"},               {"entryCount", "\"3\""},
      {"appVersion", "1"},       {"createdAt", "null"},     {"reason", "[]"},
      {"databaseSha256", "{}"},  {"bookNames", "\"Ev\""},   {"bookNames", "[1]"},
      {"bookNames", "[[\"Ev\"]]"}, {"bookNames", "[null]"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_manifest(with_member(c.key, c.value));
    ASSERT_FALSE(parsed.has_value()) << c.key << " = " << c.value;
    EXPECT_EQ(parsed.error(), AppError::integrity("backup_corrupt"));
  }
}

TEST(ManifestParse, RefusesBrokenShapes) {
  std::string good = manifest_json(sample());
  std::string missing = good;
  missing.replace(missing.find("  \"reason\": \"auto\",\n"), 20, "");
  std::string twice = good;
  twice.insert(1, "\"reason\": \"manual\",");
  std::string twice_unknown = good;
  twice_unknown.insert(1, "\"x\": 1, \"x\": 2,");
  const std::string cases[] = {
      missing,
      twice,
      twice_unknown,
      good + " x",
      good + "{}",
      "\xEF\xBB\xBF" + good,
      "",
      "1",
      "\"manifest\"",
      "null",
      R"([1, "0.1.0", 8, "t", "auto", 4096, "d", [], 12, 13])",
      R"([1, "0.1.0", 8, "t", "auto", 4096, "d", []])",
      R"([1, "0.1.0", 8, "t", "auto", 4096, "d", {}, 12])",
      good.substr(0, good.size() - 1),
  };
  for (const auto& text : cases) {
    EXPECT_EQ(parse_manifest(text), fail(AppError::integrity("backup_corrupt"))) << text;
  }
  EXPECT_TRUE(parse_manifest(" \t\r\n" + good + "\n\n").has_value());
}

TEST(ManifestParse, NestingStopsAt128Levels) {
  auto nested = [](int depth) {  // the root object counts as the first level
    std::string value(static_cast<std::size_t>(depth - 1), '[');
    value += std::string(static_cast<std::size_t>(depth - 1), ']');
    std::string text = manifest_json(sample());
    text.insert(1, "\"deep\": " + value + ",");
    return text;
  };
  EXPECT_TRUE(parse_manifest(nested(128)).has_value());
  EXPECT_FALSE(parse_manifest(nested(129)).has_value());
  EXPECT_FALSE(parse_manifest(nested(100000)).has_value());
}

TEST(Sha256Hex, KnownDigests) {
  auto hex = [](std::string_view s) { return sha256_hex(std::as_bytes(std::span(s.data(), s.size()))); };
  EXPECT_EQ(hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  std::string million(1'000'000, 'a');
  Sha256 pieces;
  for (std::size_t i = 0; i < million.size(); i += 333)
    pieces.update(std::as_bytes(std::span(million.data() + i, std::min<std::size_t>(333, million.size() - i))));
  EXPECT_EQ(pieces.hex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
}  // namespace ov
