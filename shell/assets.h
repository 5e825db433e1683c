// The front end's files as the executable carries them, and how a request
// of the web view is matched to one of them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ov {

struct EmbeddedFile {
  std::string_view key;    // the file's path under the build output, with a leading "/"
  std::string_view bytes;
};

struct ServedAsset {
  std::string key;  // the key that matched, after the fallbacks
  std::string_view bytes;
  std::string_view mime_type;
  // Present for HTML pages only.
  std::optional<std::string> content_security_policy;
};

// The key a request path asks for: one trailing "/" removed, percent-decoded
// (malformed UTF-8 becomes U+FFFD), empty meaning "index.html", components
// split at "/" and "\" with empty ones dropped, joined behind a leading "/".
std::string asset_key(std::string_view request_path);

// From the content where its signature is known (WOFF2), else from the extension.
std::string_view asset_mime_type(std::string_view key, std::string_view bytes);

class EmbeddedAssets {
 public:
  explicit EmbeddedAssets(std::span<const EmbeddedFile> files) : files_(files) {}

  // Exact, case-sensitive lookup.
  const EmbeddedFile* find(std::string_view key) const;
  // The key, then key + ".html", key + "/index.html" and "/index.html"; none
  // when even the entry page is missing. HTML pages carry `policy`.
  std::optional<ServedAsset> serve(std::string_view request_path, std::string_view policy) const;
  std::span<const EmbeddedFile> files() const { return files_; }

 private:
  std::span<const EmbeddedFile> files_;
};

namespace embedded {
// The front end's build output, embedded when the executable was built (a
// small placeholder page when the front end had not been built).
std::span<const EmbeddedFile> frontend_files() noexcept;
}  // namespace embedded

}  // namespace ov
