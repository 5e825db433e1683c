// Matching web-view requests to embedded files: path rules, fallbacks,
// content types, the policy on HTML pages, and the table the build embedded.
#include "shell/assets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shell/app_context.h"

namespace ov {
namespace {

const EmbeddedFile kFiles[] = {
    {"/index.html", "<!doctype html><title>entry</title>"},
    {"/assets/index-AB12cd34.css", "body{}"},
    {"/assets/index-AB12cd34.js", "export {};"},
    {"/assets/inter-latin.woff2", "wOF2\x00\x01"},
    {"/help.html", "<p>help</p>"},
    {"/guide/index.html", "<p>guide</p>"},
    {"/ş ı.txt", "turkish name"},
    {"/blob", "no extension"},
};

TEST(AssetKey, PathRules) {
  struct Case { const char* path; const char* key; };
  const Case cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/assets/index-AB12cd34.css", "/assets/index-AB12cd34.css"},
      {"/assets/", "/assets"},                     // one trailing "/" goes
      {"/assets//", "/assets"},                    // the second is an empty component
      {"//assets///x.js", "/assets/x.js"},
      {"/assets\\x.js", "/assets/x.js"},           // either slash separates
      {"/%61ssets/x.js", "/assets/x.js"},
      {"/%5Cassets%2Fx.js", "/assets/x.js"},       // decoded separators split too
      {"/%C5%9F%20%C4%B1.txt", "/ş ı.txt"},
      {"/%FF.txt", "/\xEF\xBF\xBD.txt"},           // malformed UTF-8 becomes U+FFFD
      {"/%zz%4", "/%zz%4"},                        // not an escape: kept
      {"/../index.html", "/../index.html"},        // exact keys only, so no way out
      {"/Assets/Index-AB12cd34.CSS", "/Assets/Index-AB12cd34.CSS"},
  };
  for (const Case& c : cases) EXPECT_EQ(asset_key(c.path), c.key) << c.path;
}

TEST(AssetServe, FallbacksEndAtTheEntryPage) {
  EmbeddedAssets assets(kFiles);
  struct Case { const char* path; const char* key; };
  const Case cases[] = {
      {"/", "/index.html"},
      {"/assets/index-AB12cd34.js", "/assets/index-AB12cd34.js"},
      {"/help", "/help.html"},
      {"/guide", "/guide/index.html"},
      {"/guide/", "/guide/index.html"},
      {"/income", "/index.html"},
      {"/ASSETS/INDEX-AB12CD34.CSS", "/index.html"},  // case counts
      {"/%C5%9F%20%C4%B1.txt", "/ş ı.txt"},
      {"/../../etc/passwd", "/index.html"},
  };
  for (const Case& c : cases) {
    auto served = assets.serve(c.path, "default-src 'self'");
    ASSERT_TRUE(served) << c.path;
    EXPECT_EQ(served->key, c.key) << c.path;
  }
}

TEST(AssetServe, NothingWithoutTheEntryPage) {
  const EmbeddedFile only_css[] = {{"/assets/a.css", "x"}};
  EmbeddedAssets assets(only_css);
  EXPECT_TRUE(assets.serve("/assets/a.css", ""));
  EXPECT_FALSE(assets.serve("/", ""));
  EXPECT_FALSE(assets.serve("/assets/b.css", ""));
}

TEST(AssetServe, ContentTypesAndPolicyOnHtmlOnly) {
  EmbeddedAssets assets(kFiles);
  struct Case { const char* path; const char* type; bool policy; };
  const Case cases[] = {
      {"/", "text/html", true},
      {"/help", "text/html", true},
      {"/assets/index-AB12cd34.css", "text/css", false},
      {"/assets/index-AB12cd34.js", "text/javascript", false},
      {"/assets/inter-latin.woff2", "font/woff2", false},
      {"/blob", "application/octet-stream", false},
  };
  for (const Case& c : cases) {
    auto served = assets.serve(c.path, "default-src 'self'");
    ASSERT_TRUE(served) << c.path;
    EXPECT_EQ(served->mime_type, c.type) << c.path;
    EXPECT_EQ(served->content_security_policy.has_value(), c.policy) << c.path;
  }
  EXPECT_FALSE(assets.serve("/", "")->content_security_policy);  // no policy configured, none sent
  // The signature wins over the extension.
  EXPECT_EQ(asset_mime_type("/fonts/x.css", "wOF2...."), "font/woff2");
  EXPECT_EQ(asset_mime_type("/x.html.js", "export"), "text/javascript");
}

TEST(AssetServe, EntryPageCarriesTheApplicationPolicy) {
  AppContext ctx = build_app_context(EmbeddedAssets(kFiles));
  auto served = ctx.assets.serve("/", csp_header_value(ctx.csp));
  ASSERT_TRUE(served && served->content_security_policy);
  const std::string& policy = *served->content_security_policy;
  for (const char* directive : {"default-src 'self'", "script-src 'self'", "style-src 'self' 'unsafe-inline'",
                                "img-src 'self' data:", "font-src 'self'", "connect-src 'none'",
                                "object-src 'none'", "base-uri 'self'", "form-action 'none'",
                                "frame-ancestors 'none'"}) {
    EXPECT_NE(policy.find(directive), std::string::npos) << directive;
  }
  EXPECT_EQ(ctx.csp.size(), 10u);
  EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
}

std::uint32_t big_endian32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// The table the build embedded: complete and consistent with itself.
TEST(EmbeddedFrontEnd, EntryPageAndWhatItNamesAreEmbedded) {
  EmbeddedAssets assets(embedded::frontend_files());
  const EmbeddedFile* index = assets.find("/index.html");
  ASSERT_NE(index, nullptr);
  EXPECT_NE(index->bytes.find("<title>Orvanta</title>"), std::string_view::npos);
  // Every root-absolute reference of the entry page resolves to a file of the table.
  for (std::string_view attr : {"src=\"", "href=\""}) {
    for (std::size_t at = index->bytes.find(attr); at != std::string_view::npos; at = index->bytes.find(attr, at + 1)) {
      std::size_t start = at + attr.size();
      std::string_view ref = index->bytes.substr(start, index->bytes.find('"', start) - start);
      if (ref.starts_with("/")) {
        EXPECT_NE(assets.find(ref), nullptr) << ref;
      }
    }
  }
  int fonts = 0;
  for (const EmbeddedFile& f : assets.files()) {
    EXPECT_TRUE(f.key.starts_with("/")) << f.key;
    if (!f.key.ends_with(".woff2")) continue;
    ++fonts;
    ASSERT_GE(f.bytes.size(), 12u) << f.key;
    EXPECT_TRUE(f.bytes.starts_with("wOF2")) << f.key;
    EXPECT_EQ(big_endian32(f.bytes, 8), f.bytes.size()) << f.key;  // the header's own length field
    EXPECT_EQ(assets.serve(f.key, "x")->mime_type, "font/woff2");
  }
  if (fonts == 0) GTEST_SKIP() << "the front end was not built; only the placeholder page is embedded";
  EXPECT_EQ(fonts, 7);
}

}  // namespace
}  // namespace ov
