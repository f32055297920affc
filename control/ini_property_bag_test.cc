/*
 * Checks that settings survive the trip through a file, both with a bag alone and through a
 * DBUpdate control that writes and reads its properties. Other cases feed hand-made files to Load,
 * to see how loosely it reads and which error number and line a malformed one gives. Each test
 * works in a temporary folder of its own.
 */
#include "dbupdate/ini_property_bag.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dbupdate/dbupdate.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "tests/support/error_from.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace dbupdate {
namespace {

using testing::ErrorNumberOf;

// The stream is a temporary that closes at the end of the statement, so the text is in the file
// before the caller loads it.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

TEST(IniPropertyBagTest, AwkwardTextsRoundTrip) {
  testing::TempDir dir;
  const std::string path = dir.File("settings.ini");
  // Without quotes and escapes the outer spaces would be trimmed and the line break would split
  // the entry. The empty text is saved as "" and must come back empty, not missing.
  const std::string texts[] = {
      "",          "  leading and trailing  ", "quote \" inside", "back\\slash", "line\nbreak\r\n",
      "tab\there", "; not a comment",          "key=value",       "ñandú ¿sí?"};
  IniPropertyBag bag;
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    bag.Write("Text" + std::to_string(i), texts[i], std::string());
  }
  bag.Save(path);
  IniPropertyBag loaded = IniPropertyBag::Load(path);
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    EXPECT_EQ(loaded.Read("Text" + std::to_string(i)), Variant(texts[i])) << i;
  }
}

TEST(IniPropertyBagTest, ControlSettingsRoundTripThroughAReadableFile) {
  testing::TempDir dir;
  const std::string path = dir.File("form.ini");
  testing::ScriptedHost host;
  DBUpdate control(host);
  control.SetDBRef("/data/ref.db");
  control.SetRunHide(true);
  control.SetRegisterDeletionForWrongValues(dbuPromptToUser);
  IniPropertyBag bag;
  control.WriteProperties(bag);
  bag.Save(path);
  const std::string text = ReadFile(path);
  // The searches span neighbouring lines, so they also pin the order of the entries. The option is
  // stored as its number, 3, and the flags as True and False.
  EXPECT_NE(text.find("[DBUpdate]\nDBRef=\"/data/ref.db\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nRunHide=True\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nLanguage=1\nRegisterDeletionForWrongValues=3\npFirstMessageShown=False\n"),
            std::string::npos)
      << text;

  DBUpdate other(host);
  IniPropertyBag loaded = IniPropertyBag::Load(path);
  other.ReadProperties(loaded);
  EXPECT_EQ(other.DBRef(), "/data/ref.db");
  EXPECT_TRUE(other.RunHide());
  EXPECT_EQ(other.RegisterDeletionForWrongValues(), dbuPromptToUser);
}

TEST(IniPropertyBagTest, SavedFileIsOwnerOnlyAndReplacedWhole) {
  testing::TempDir dir;
  const std::string path = dir.File("form.ini");
  WriteFile(path, "[DBUpdate]\nDBRefPassword=old\n");
  // Writing into the old file in place would keep 0644, so finding 0600 later shows that a new
  // file took its place.
  chmod(path.c_str(), 0644);
  IniPropertyBag bag;
  bag.Write("DBRefPassword", std::string("new"), std::string());
  bag.Save(path);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(IniPropertyBag::Load(path).Read("DBRefPassword"), Variant(std::string("new")));
  // A single entry in the folder means no temporary file was left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(IniPropertyBagTest, HandWrittenFileWithCommentsSectionsAndAnyCase) {
  testing::TempDir dir;
  const std::string path = dir.File("hand.ini");
  // The DBRef under [Other] must be passed over, while [ dbupdate ] and dbref match despite spaces
  // and case. The bare values load as text, and the control turns 0 into dbuSpanish.
  WriteFile(path,
            "; written by hand\r\n"
            "# another comment\r\n"
            "\r\n"
            "[Other]\r\n"
            "DBRef = /not/this.db\r\n"
            "[ dbupdate ]\r\n"
            "  dbref =  /data/ref.db  \r\n"
            "LANGUAGE=0\r\n"
            "SaveBackup = true\r\n");
  IniPropertyBag bag = IniPropertyBag::Load(path);
  testing::ScriptedHost host;
  DBUpdate control(host);
  control.ReadProperties(bag);
  EXPECT_EQ(control.DBRef(), "/data/ref.db");
  EXPECT_EQ(control.Language(), dbuSpanish);
  EXPECT_TRUE(control.SaveBackup());
  control.SetLanguage(dbuEnglish);
}

TEST(IniPropertyBagTest, BadFilesRaiseTheirNumbers) {
  testing::TempDir dir;
  struct Case {
    const char* text;
    const char* where;
  };
  const Case cases[] = {{"[DBUpdate]\nDBRef\n", "line 2"},
                        {"DBRef=\"open\n", "line 1"},
                        {"[DBUpdate\n", "line 1"},
                        {"=value\n", "line 1"},
                        {"DBRef=\"a\" b\n", "line 1"}};
  for (const Case& c : cases) {
    const std::string path = dir.File("bad.ini");
    WriteFile(path, c.text);
    const Error error = testing::ErrorFrom([&] { IniPropertyBag::Load(path); });
    EXPECT_EQ(error.number(), kErrInvalidFileFormat) << c.text;
    EXPECT_NE(error.description().find(c.where), std::string::npos) << error.description();
  }
  EXPECT_EQ(ErrorNumberOf([&] { IniPropertyBag::Load(dir.File("missing.ini")); }),
            kErrFileNotFound);
  // The folder does not exist, so Save already fails at creating its temporary file.
  EXPECT_EQ(ErrorNumberOf([&] { IniPropertyBag().Save(dir.File("no/such/folder.ini")); }),
            kErrPathFileAccess);
}

}  // namespace
}  // namespace dbupdate
