// The process's own native parts speak Turkish whatever the desktop's
// locale, and what the process reads and writes follows no locale: each case
// sets the locale up in a child process of its own under its environment.
#include "shell/process_language.h"

#include <gtest/gtest.h>
#include <libintl.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "services/import/read.h"
#include "support/child_output.h"
#include "support/temp_dir.h"

namespace ov {
namespace {

using testing::TempDir;

bool turkish_locale_installed() {
  const std::string out = testing::output_of_child([] {
    return std::string(std::setlocale(LC_ALL, "tr_TR.UTF-8") ? "yes" : "no");
  });
  return out == "yes";
}

struct Seen {
  std::string number;     // a workbook's number cell as the import reads it
  std::string month;      // December's name
  std::string cancel;     // the toolkit's "_Cancel"
  std::string lower_i;    // 'I' lowered
  std::string language;   // LANGUAGE afterwards
  std::string for_browser;  // LANGUAGE in the environment of a program started for the user
  bool turkish_dates = false;
};

using Environment = std::initializer_list<std::pair<const char*, const char*>>;

// Runs the set-up under `environment` alone of the locale's variables and
// reports what follows from it.
Seen seen_under(Environment environment) {
  const std::string out = testing::output_of_child([&] {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY",
                             "LC_MESSAGES", "LANG", "LANGUAGE", "LOCPATH"})
      ::unsetenv(name);
    for (const auto& [name, value] : environment) ::setenv(name, value, 1);
    const ProcessLanguage language = use_turkish_for_own_parts();
    std::tm december{};
    december.tm_mon = 11;
    december.tm_year = 126;
    char month[64] = {};
    std::strftime(month, sizeof month, "%B", &december);
    std::string browser = "(unset)";
    for (const std::string& entry : user_program_environment())
      if (entry.starts_with("LANGUAGE=")) browser = entry.substr(9);
    const char* now = std::getenv("LANGUAGE");
    // One field a line.
    return cell_text(ImportCell::of_number(1234.5)) + "\n" + month + "\n" + dgettext("gtk30", "_Cancel") + "\n" +
           std::string(1, static_cast<char>(std::tolower('I'))) + "\n" + (now ? now : "(unset)") + "\n" + browser +
           "\n" + (language.turkish_dates ? "1" : "0") + "\n";
  });
  Seen s;
  std::string* fields[] = {&s.number, &s.month, &s.cancel, &s.lower_i, &s.language, &s.for_browser};
  std::size_t at = 0;
  for (std::string* field : fields) {
    const std::size_t end = out.find('\n', at);
    if (end == std::string::npos) return s;
    *field = out.substr(at, end - at);
    at = end + 1;
  }
  s.turkish_dates = out.substr(at, 1) == "1";
  return s;
}

TEST(ProcessLanguage, TurkishNativePartsWhateverTheLocaleAndNumbersThatFollowNone) {
  if (!turkish_locale_installed()) GTEST_FAIL() << "tr_TR.UTF-8 is not installed (scripts/deps generates it)";
  struct Case {
    const char* what;
    Environment environment;
    const char* for_browser;
    const char* lower_i;  // 'I' lowered, unless the desktop's own letters are Turkish (nullptr)
  };
  const Case cases[] = {
      {"a Turkish desktop", {{"LANG", "tr_TR.UTF-8"}}, "(unset)", nullptr},
      {"Turkish through LC_ALL", {{"LC_ALL", "tr_TR.UTF-8"}, {"LANG", "C"}}, "(unset)", nullptr},
      {"Turkish numbers alone", {{"LANG", "C.UTF-8"}, {"LC_NUMERIC", "tr_TR.UTF-8"}}, "(unset)", "i"},
      {"C.UTF-8", {{"LC_ALL", "C.UTF-8"}}, "(unset)", "i"},
      {"C.UTF-8 with an English message language", {{"LANG", "C.UTF-8"}, {"LANGUAGE", "en_US:en"}}, "en_US:en", "i"},
      {"the plain C locale", {}, "(unset)", "i"},
      {"a locale the system lacks", {{"LANG", "xx_YY.UTF-8"}}, "(unset)", "i"},
  };
  for (const Case& c : cases) {
    const Seen s = seen_under(c.environment);
    EXPECT_EQ(s.number, "1234,5") << c.what << ": a number cell under the locale's decimal point";
    EXPECT_EQ(s.month, "Aralık") << c.what;
    EXPECT_TRUE(s.turkish_dates) << c.what;
    EXPECT_EQ(s.cancel, "_İptal Et") << c.what;
    EXPECT_EQ(s.language, "tr") << c.what;
    EXPECT_EQ(s.for_browser, c.for_browser) << c.what << ": the browser would not speak the desktop's language";
    // Letters keep the desktop's cases: the set-up never makes them Turkish.
    if (c.lower_i) {
      EXPECT_EQ(s.lower_i, c.lower_i) << c.what;
    }
  }
}

TEST(ProcessLanguage, WithoutATurkishLocaleOnlyDatesStayTheDesktops) {
  // The system's locales as a machine without the Turkish one has them.
  TempDir dir;
  std::error_code ec;
  std::filesystem::copy("/usr/lib/locale/C.utf8", dir / "C.utf8", std::filesystem::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << ec.message();
  const std::string locales = dir.path().string();
  const Seen s = seen_under({{"LOCPATH", locales.c_str()}, {"LANG", "C.UTF-8"}});
  EXPECT_FALSE(s.turkish_dates);
  EXPECT_EQ(s.month, "December");
  EXPECT_EQ(s.number, "1234,5");
  EXPECT_EQ(s.cancel, "_İptal Et") << "the toolkit's messages need no locale of their own";
}

}  // namespace
}  // namespace ov
