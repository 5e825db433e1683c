// The process's locale categories and message language.
#include "shell/process_language.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace ov {
namespace {

constexpr const char* kTurkishLocale = "tr_TR.UTF-8";
constexpr std::string_view kLanguageVariable = "LANGUAGE";

// The desktop's LANGUAGE before the process set its own; none when unset.
// Written once before any thread runs, read afterwards.
std::optional<std::string> g_desktop_language;
bool g_language_set = false;

bool is_plain_c(const char* name) {
  return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

}  // namespace

ProcessLanguage use_turkish_for_own_parts() {
  ProcessLanguage out;
  // A locale the system lacks leaves the plain C locale, as a toolkit's
  // own setlocale would.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  // Turkish names need a UTF-8 character set to be told in.
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (utf8 && std::setlocale(LC_TIME, kTurkishLocale) != nullptr) out.turkish_dates = true;
  if (!utf8 || std::setlocale(LC_MESSAGES, kTurkishLocale) == nullptr) {
    if (is_plain_c(std::setlocale(LC_MESSAGES, nullptr))) std::setlocale(LC_MESSAGES, "C.UTF-8");
  }
  if (!g_language_set) {
    if (const char* before = std::getenv(std::string(kLanguageVariable).c_str())) g_desktop_language = before;
    g_language_set = true;
  }
  ::setenv(std::string(kLanguageVariable).c_str(), "tr", 1);
  return out;
}

std::vector<std::string> user_program_environment() {
  std::vector<std::string> out;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    const bool language = g_language_set && text.starts_with(kLanguageVariable) &&
                          text.size() > kLanguageVariable.size() && text[kLanguageVariable.size()] == '=';
    if (!language) out.emplace_back(text);
  }
  if (!g_language_set) return out;
  if (g_desktop_language) out.push_back(std::string(kLanguageVariable) + "=" + *g_desktop_language);
  return out;
}

}  // namespace ov
