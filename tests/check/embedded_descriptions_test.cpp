// The two descriptions the library carries, checked as `msisim check` checks a user's one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>

#include "description_check.h"
#include "silent_server.h"

namespace {

using msisim::CheckDescription;
using msisim::CheckScope;
using msisim::Diagnostic;

// The full product's description lists the template and sample names of fourteen languages. The
// package's property table sets every one of them; the first installation the check resolves
// against is an English one and knows only the English template names. Those warnings, and no
// other diagnostic, remain.
TEST(EmbeddedDescriptions, FullProductWarnsOnlyOfOtherLanguagesNames) {
  auto diagnostics = CheckDescription(RESOURCES_DIR "/inifile_full.xml", {}, {}, {}, CheckScope::Everything);
  ASSERT_FALSE(diagnostics.empty());
  const std::regex otherLanguage(
      "nothing sets the property PLM_((CONS|ARCH|STRUCT|MECH|SYS|ELEC|PLMB)_TEMPLATENAME|SAMPLENAME_[0-9]+)_"
      "(CHS|CHT|CSY|DEU|ENG|ESP|FRA|ITA|JPN|KOR|PLK|PTB|RUS) .*");
  for (const Diagnostic& diagnostic : diagnostics) {
    EXPECT_EQ(diagnostic.severity, Diagnostic::Severity::Warning) << diagnostic.message;
    EXPECT_TRUE(std::regex_match(diagnostic.message, otherLanguage)) << diagnostic.message;
  }
}

// Given the engine edition's own folder properties, as its package sets them, the engine's
// description is clean.
TEST(EmbeddedDescriptions, EngineEditionIsClean) {
  const std::string suffix = ".D53D7C22_D946_4B75_9B91_DA5476E29581=";
  auto diagnostics = CheckDescription(
      RESOURCES_DIR "/inifile_engine.xml",
      {"PELMOENGINE=1", "UserDataCacheFolder" + suffix + "C:\\Users\\ann\\AppData\\Roaming\\Maker\\Engine\\",
       "DataFolder" + suffix + "C:\\ProgramData\\Maker\\Engine\\Data\\",
       "PRODUCTCOMMON" + suffix + "C:\\ProgramData\\Maker\\Engine\\"},
      {}, {}, CheckScope::Everything);
  for (const Diagnostic& diagnostic : diagnostics) ADD_FAILURE() << diagnostic.line << ": " << diagnostic.message;
}

// Without them, the check says what a first installation would do with it: the file has no
// folder, so it is not written at all.
TEST(EmbeddedDescriptions, EngineEditionWithoutItsFoldersWritesNoFile) {
  auto diagnostics =
      CheckDescription(RESOURCES_DIR "/inifile_engine.xml", {"PELMOENGINE=1"}, {}, {}, CheckScope::Everything);
  ASSERT_FALSE(diagnostics.empty());
  EXPECT_EQ(diagnostics.front().message,
            "the Path of \"Pelmo.ini\" resolves to nothing, not an absolute folder, so the file is not written");
}

// A grammar on a server that accepts and never answers fails the check at once: no parse the
// tool makes waits on the network.
TEST(DescriptionCheck, NeverWaitsOnAServer) {
  testing_support::SilentServer server;
  std::filesystem::path description = std::filesystem::temp_directory_path() / "remote-grammar-inifile.xml";
  std::ofstream(description) << "<?xml version=\"1.0\"?>\n<!DOCTYPE IniFile SYSTEM \"" << server.Url()
                             << "inifile.dtd\">\n<IniFile/>\n";
  auto start = std::chrono::steady_clock::now();
  auto diagnostics = CheckDescription(description, {}, {}, {}, CheckScope::Everything);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  ASSERT_FALSE(diagnostics.empty());
  EXPECT_EQ(diagnostics.front().severity, Diagnostic::Severity::Error);
  std::filesystem::remove(description);
}

}  // namespace
