// The file dialogs' filters: a file is offered whatever the letter case of
// its extension, and only files of the filter's extensions are.
#include <gtest/gtest.h>

#include "shell/host/dialogs_gtk.h"

namespace ov::host {
namespace {

bool offered(GtkFileFilter* filter, const char* name) {
  GtkFileFilterInfo info{};
  info.contains = static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_FILENAME | GTK_FILE_FILTER_DISPLAY_NAME);
  const std::string path = std::string("/home/kullanici/İndirilenler/") + name;
  info.filename = path.c_str();
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info);
}

TEST(DialogFilter, ExtensionsMatchInAnyLetterCase) {
  GtkFileFilter* filter = new_file_filter(FileFilter{"Tablolar", {"xlsx", "xls", "csv", "txt"}});
  ASSERT_NE(filter, nullptr);
  g_object_ref_sink(filter);
  struct Case {
    const char* name;
    bool offered;
  };
  const Case cases[] = {
      {"ekstre.xlsx", true},    {"EKSTRE.XLSX", true},     {"Hesap.CSV", true},   {"hesap.Csv", true},
      {"eski.XLS", true},       {"NOTLAR.TXT", true},      {"ekstre.xlsx.pdf", false}, {"resim.PNG", false},
      {"xlsx", false},          {"ekstre.xlsxx", false},
  };
  for (const Case& c : cases) EXPECT_EQ(offered(filter, c.name), c.offered) << c.name;
  g_object_unref(filter);
}

TEST(DialogFilter, PatternBracketsEveryLetter) {
  EXPECT_EQ(any_case_pattern("xlsx"), "*.[xX][lL][sS][xX]");
  EXPECT_EQ(any_case_pattern("gz"), "*.[gG][zZ]");
  EXPECT_EQ(any_case_pattern("7z"), "*.7[zZ]");
}

TEST(DialogFilter, NoExtensionsMeansNoFilter) { EXPECT_EQ(new_file_filter(FileFilter{"Hepsi", {}}), nullptr); }

}  // namespace
}  // namespace ov::host
