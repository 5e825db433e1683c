// Matching web-view requests to the embedded front-end files.
#include "shell/assets.h"

#include <array>

#include "core/unicode_text.h"

namespace ov {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "%" not followed by two hex digits stays as it stands.
std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_digit(text[i + 1]);
      const int lo = hex_digit(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) append_utf8(out, next_scalar(bytes, pos));
  return out;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string asset_key(std::string_view request_path) {
  if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  std::string key;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      key += '/';
      key.append(path, start, end - start);
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

std::string_view asset_mime_type(std::string_view key, std::string_view bytes) {
  if (bytes.starts_with("wOF2")) return "font/woff2";
  struct Ext { std::string_view suffix, type; };
  static constexpr std::array<Ext, 3> kTypes{{
      {".html", "text/html"}, {".css", "text/css"}, {".js", "text/javascript"}}};
  for (const Ext& e : kTypes)
    if (ends_with(key, e.suffix)) return e.type;
  return "application/octet-stream";
}

const EmbeddedFile* EmbeddedAssets::find(std::string_view key) const {
  for (const EmbeddedFile& f : files_)
    if (f.key == key) return &f;
  return nullptr;
}

std::optional<ServedAsset> EmbeddedAssets::serve(std::string_view request_path, std::string_view policy) const {
  const std::string key = asset_key(request_path);
  const std::array<std::string, 4> tries{key, key + ".html", key + "/index.html", "/index.html"};
  for (const std::string& k : tries) {
    const EmbeddedFile* f = find(k);
    if (!f) continue;
    ServedAsset served{k, f->bytes, asset_mime_type(k, f->bytes), std::nullopt};
    if (ends_with(k, ".html") && !policy.empty()) served.content_security_policy = std::string(policy);
    return served;
  }
  return std::nullopt;
}

}  // namespace ov
