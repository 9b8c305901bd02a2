// What the check reads from formatted text, for the forms whose brackets are not references.
#include "formatted_text_scan.h"

#include <gtest/gtest.h>

#include "platform/host/control.h"
#include "platform/win32.h"

namespace {

using msisim::ScanFormattedText;

struct ScanCase {
  const wchar_t* text;
  std::vector<std::wstring> properties;
  long unbalancedAt;  // -1: balanced
};

class FormattedTextScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(FormattedTextScanTest, FindsPropertiesAndTheFirstUnpairedCharacter) {
  const ScanCase& c = GetParam();
  auto scan = ScanFormattedText(c.text);
  std::vector<std::wstring> names;
  for (const auto& reference : scan.properties) names.push_back(reference.name);
  EXPECT_EQ(names, c.properties);
  EXPECT_EQ(scan.unbalanced ? static_cast<long>(scan.unbalanced->offset) : -1, c.unbalancedAt);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FormattedTextScanTest,
    ::testing::Values(ScanCase{L"[DataFolder][PLM_LINEWEIGHTSNAME]", {L"DataFolder", L"PLM_LINEWEIGHTSNAME"}, -1},
                      // Escapes, environment variables, files, components and fields name no property.
                      ScanCase{L"[\\[]x[\\]]", {}, -1}, ScanCase{L"[%TEMP][#File][!File][$Comp][~][1]", {}, -1},
                      // A name built from another reference: only the inner one is a property.
                      ScanCase{L"[[NAME]]", {L"NAME"}, -1}, ScanCase{L"{[A]x}{{[B]}}", {L"A", L"B"}, -1},
                      // A bracket after a backslash opens a reference as any other does.
                      ScanCase{L"[INSTALLDIR]Dict\\[PELMOLANGUAGE].dic", {L"INSTALLDIR", L"PELMOLANGUAGE"}, -1},
                      ScanCase{L"C:\\[dir", {}, 3}, ScanCase{L"[A][B", {L"A"}, 3}, ScanCase{L"[A]]", {L"A"}, 3},
                      ScanCase{L"x}[A]", {L"A"}, 1},
                      // An unclosed group inside a reference is the first unpaired character.
                      ScanCase{L"[A{B]", {}, 2}));

// Whether the check says the installer writes a text as it stands agrees with the stand-in's
// formatter, which formats as the installer does. Each text names a property that is set, so a
// text that is formatted at all changes.
class WrittenAsItStandsTest : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(WrittenAsItStandsTest, AgreesWithTheInstallersFormatter) {
  std::wstring text = GetParam();
  standin::SessionSetup setup;
  setup.properties = {{L"A", L"x"}, {L"PELMOLANGUAGE", L"DEU"}, {L"INSTALLDIR", L"C:\\P\\"}};
  MSIHANDLE session = standin::OpenSession(setup);
  MSIHANDLE record = MsiCreateRecord(0);
  MsiRecordSetStringW(record, 0, text.c_str());
  std::wstring formatted(256, L'\0');
  DWORD size = static_cast<DWORD>(formatted.size());
  ASSERT_EQ(MsiFormatRecordW(session, record, formatted.data(), &size), 0U);
  formatted.resize(size);
  MsiCloseHandle(record);
  MsiCloseHandle(session);
  EXPECT_EQ(ScanFormattedText(text).writtenAsItStands, formatted == text)
      << "the installer writes " << formatted.size() << " characters";
}

INSTANTIATE_TEST_SUITE_P(Brackets, WrittenAsItStandsTest,
                         ::testing::Values(L"[INSTALLDIR]Dict\\[PELMOLANGUAGE].dic", L"[A]\\[", L"C:\\[A]\\[dir",
                                           L"[A][B", L"[A] [", L"[[A]", L"[A]]", L"x[A]]y", L"[\\[]A]", L"[\\[][A]",
                                           L"[A]{x", L"{[A]", L"[A]\\[B", L"\\[[A]"));

}  // namespace
