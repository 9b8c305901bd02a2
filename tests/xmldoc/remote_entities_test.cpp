// No network access while loading: a DTD, schema or entity that is not a local file fails at once,
// even on a server that accepts the connection and never answers.
#include <gtest/gtest.h>

#include <chrono>

#include "silent_server.h"
#include "xml_test_support.h"

namespace xmldoc_test {
namespace {

using testing_support::SilentServer;

struct RemoteCase {
  const char* name;
  // The document; "{server}" stands for the silent server's URL.
  std::string document;
  bool loads;
  // What the failure or the load says; empty: nothing is checked beyond the outcome.
  std::string output;
  int schemaUnresolved;
  friend void PrintTo(const RemoteCase& c, std::ostream* out) { *out << c.name; }
};

class RemoteEntityTest : public XmlTest, public ::testing::WithParamInterface<RemoteCase> {};

TEST_P(RemoteEntityTest, FailsAtOnceOrLoadsFromLocalFilesOnly) {
  const RemoteCase& c = GetParam();
  SilentServer server;
  std::string document = c.document;
  for (std::size_t at; (at = document.find("{server}")) != std::string::npos;) {
    document.replace(at, 8, server.Url());
  }
  std::string subset = IniFileDoctype();
  WriteBytes(L"\\\\server\\share\\inifile.dtd",
             subset.substr(subset.find('[') + 1, subset.rfind(']') - subset.find('[') - 1));
  WriteBytes(L"C:\\Grammar\\inifile.dtd",
             subset.substr(subset.find('[') + 1, subset.rfind(']') - subset.find('[') - 1));
  ASSERT_TRUE(CreateDirectoryW(L"C:\\Linked", nullptr));
  ASSERT_TRUE(CreateSymbolicLinkW(L"C:\\Linked\\inifile.dtd", L"\\\\server\\share\\inifile.dtd", 0));

  auto start = std::chrono::steady_clock::now();
  xmldoc::GrammarFallback grammars;
  xmldoc::XmlDocumentFile file(grammars);
  LoadOutcome outcome = OpenText(file, L"C:\\Temp\\remote.xml", document);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(outcome.loaded, c.loads) << outcome.output;
  if (!c.loads) {
    EXPECT_EQ(outcome.output.rfind(" !=> Failed to load C:\\Temp\\remote.xml\n", 0), 0u) << outcome.output;
  }
  EXPECT_NE(outcome.output.find(c.output), std::string::npos) << outcome.output;
  EXPECT_EQ(grammars.SchemaUnresolved(), c.schemaUnresolved != 0);
}

const std::string kValid = "<File Name=\"a.ini\" Path=\"[A]\"><Section Name=\"s\"/></File>\n";

INSTANTIATE_TEST_SUITE_P(
    References, RemoteEntityTest,
    ::testing::Values(
        RemoteCase{"DtdOnAServerThatNeverAnswers",
                   "<?xml version=\"1.0\"?>\n<!DOCTYPE IniFile SYSTEM \"{server}inifile.dtd\">\n<IniFile/>\n", false,
                   "127.0.0.1", 1},
        RemoteCase{"SchemaOnAServerThatNeverAnswers",
                   "<?xml version=\"1.0\"?>\n<IniFile xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
                   "  xsi:noNamespaceSchemaLocation=\"{server}inifile.xsd\"/>\n",
                   true, "Unresolved Schema!", 1},
        RemoteCase{"EntityOnAServerThatNeverAnswers",
                   "<?xml version=\"1.0\"?>\n<!DOCTYPE IniFile [\n<!ENTITY path SYSTEM \"{server}path\">\n"
                   "<!ELEMENT IniFile ANY>\n]>\n<IniFile>&path;</IniFile>\n",
                   false, "127.0.0.1", 0},
        RemoteCase{
            "DtdOnAShare",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE IniFile SYSTEM \"\\\\server\\share\\inifile.dtd\">\n<IniFile>\n" +
                kValid + "</IniFile>\n",
            false, "server", 1},
        RemoteCase{
            "DtdAtAFileUrlOfAnotherHost",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE IniFile SYSTEM \"file://server/share/inifile.dtd\">\n<IniFile>\n" +
                kValid + "</IniFile>\n",
            false, "server", 1},
        // A file URL whose path names a share, however its slashes are spelled, is a share.
        RemoteCase{"DtdAtAFileUrlOfAShareAfterThreeSlashes",
                   "<?xml version=\"1.0\"?>\n<!DOCTYPE IniFile SYSTEM "
                   "\"file:///\\\\server\\share\\inifile.dtd\">\n<IniFile>\n" +
                       kValid + "</IniFile>\n",
                   false, "server", 1},
        RemoteCase{
            "DtdAtAFileUrlOfAShareAfterFourSlashes",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE IniFile SYSTEM \"file:////server/share/inifile.dtd\">\n<IniFile>\n" +
                kValid + "</IniFile>\n",
            false, "server", 1},
        RemoteCase{"DtdOnAShareByItsLongName",
                   "<?xml version=\"1.0\"?>\n<!DOCTYPE IniFile SYSTEM "
                   "\"\\\\?\\UNC\\server\\share\\inifile.dtd\">\n<IniFile>\n" +
                       kValid + "</IniFile>\n",
                   false, "server", 1},
        // The path opened decides, not the reference's spelling: escapes undone by the parser, or a
        // local name whose link leads to a share.
        RemoteCase{"DtdAtAFileUrlOfAShareSpelledWithEscapes",
                   "<?xml version=\"1.0\"?>\n<!DOCTYPE IniFile SYSTEM "
                   "\"file:///%5C%5Cserver%5Cshare%5Cinifile.dtd\">\n<IniFile>\n" +
                       kValid + "</IniFile>\n",
                   false, "server", 0},
        RemoteCase{"DtdThroughALocalLinkToAShare",
                   "<?xml version=\"1.0\"?>\n<!DOCTYPE IniFile SYSTEM \"C:\\Linked\\inifile.dtd\">\n<IniFile>\n" +
                       kValid + "</IniFile>\n",
                   false, "Linked", 0},
        RemoteCase{"LocalDtdByPath",
                   "<?xml version=\"1.0\"?>\n<!DOCTYPE IniFile SYSTEM \"C:\\Grammar\\inifile.dtd\">\n<IniFile>\n" +
                       kValid + "</IniFile>\n",
                   true, "", 0},
        RemoteCase{
            "LocalDtdByFileUrl",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE IniFile SYSTEM \"file:///C:/Grammar/inifile.dtd\">\n<IniFile>\n" +
                kValid + "</IniFile>\n",
            true, "", 0}),
    [](const ::testing::TestParamInfo<RemoteCase>& info) { return std::string(info.param.name); });

// A description on a share (an installation started from a network folder) is read from there;
// only what it references must be local.
TEST_F(XmlTest, ADocumentOnAShareLoadsWithItsInternalGrammar) {
  xmldoc::XmlDocumentFile file;
  LoadOutcome outcome = OpenText(file, L"\\\\server\\share\\inifile.xml", IniFileDocument(kValid));
  EXPECT_TRUE(outcome.loaded) << outcome.output;
}

}  // namespace
}  // namespace xmldoc_test
