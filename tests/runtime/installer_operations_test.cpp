#include <gmock/gmock.h>

#include <algorithm>
#include <cwchar>
#include <vector>

#include "log_reader.h"
#include "runtime/custom_action_session.h"

namespace {

using testing_support::kLogPath;
using testing_support::LogLines;

class InstallerOperationsTest : public testing_support::MachineTest {
 protected:
  void BeginWith(std::map<std::wstring, std::wstring> properties) {
    handle = Immediate(std::move(properties));
    session.Begin(handle, L"PlmSetCustomProperties", L"PelmoCustom.log");
  }
  std::wstring LastLine() { return LogLines(ReadBytes(kLogPath)).back(); }

  runtime::CustomActionSession& session = runtime::TheSession();
  MSIHANDLE handle = 0;
};

TEST_F(InstallerOperationsTest, PropertiesOfAnyLengthComeBackWhole) {
  for (std::size_t length : {0u, 259u, 260u, 261u, 5000u}) {
    std::wstring value(length, L'v');
    BeginWith({{L"LONG", value}});
    EXPECT_EQ(session.GetProperty(L"LONG"), value) << length;
    EXPECT_EQ(LastLine(), L"    => Get: LONG: " + value);
  }
}

TEST_F(InstallerOperationsTest, SetPropertyLogsFirstAndAnEmptyValueRemovesTheProperty) {
  BeginWith({{L"GONE", L"x"}});
  EXPECT_TRUE(session.SetProperty(L"KEPT", L"100%s %d").Ok());
  EXPECT_EQ(LastLine(), L"    => Set: KEPT: 100%s %d");
  EXPECT_EQ(standin::Property(handle, L"KEPT"), L"100%s %d");
  EXPECT_TRUE(session.SetProperty(L"GONE", L"").Ok());
  EXPECT_EQ(standin::Property(handle, L"GONE"), std::nullopt);
  EXPECT_TRUE(session.SetProperty(L"BUILT", L"%s-%d", std::wstring(L"a"), 7).Ok());
  EXPECT_EQ(standin::Property(handle, L"BUILT"), L"a-7");
}

TEST_F(InstallerOperationsTest, ConditionsAreTrueOnlyWhenTheInstallerSaysTrue) {
  BeginWith({{L"SET", L"1"}});
  EXPECT_TRUE(session.EvaluateCondition(L"SET"));
  EXPECT_EQ(LastLine(), L"    => Condition \"SET\" evaluates as TRUE");
  EXPECT_FALSE(session.EvaluateCondition(L"UNSET"));
  EXPECT_FALSE(session.EvaluateCondition(L""));
  EXPECT_FALSE(session.EvaluateCondition(L"SET = = ("));
  EXPECT_EQ(LastLine(), L"    => Condition \"SET = = (\" evaluates as FALSE");
  EXPECT_TRUE(session.EvaluateCondition(L"%s OR %s", std::wstring(L"UNSET"), std::wstring(L"SET")));
}

// Every question is a round trip to the installer's process: a condition asked again is answered
// from the first answer, still logged, until a property changes; the clock's are always asked.
TEST_F(InstallerOperationsTest, AConditionIsAskedOnceUntilAPropertyChanges) {
  BeginWith({{L"FLAG", L"on"}});
  EXPECT_TRUE(session.EvaluateCondition(L"FLAG=\"on\""));
  EXPECT_TRUE(session.EvaluateCondition(L"Time OR FLAG"));
  standin::FailInstallerCalls(true);
  EXPECT_TRUE(session.EvaluateCondition(L"FLAG=\"on\""));
  EXPECT_EQ(LastLine(), L"    => Condition \"FLAG=\"on\"\" evaluates as TRUE");
  EXPECT_FALSE(session.EvaluateCondition(L"Time OR FLAG"));
  standin::FailInstallerCalls(false);

  static_cast<void>(session.SetProperty(L"FLAG", L"off"));
  EXPECT_FALSE(session.EvaluateCondition(L"FLAG=\"on\""));
  BeginWith({{L"FLAG", L"on"}});
  EXPECT_TRUE(session.EvaluateCondition(L"FLAG=\"on\""));
}

TEST_F(InstallerOperationsTest, TextWithoutBracketIsReturnedUnchangedAndNotLogged) {
  BeginWith({});
  std::size_t lines = LogLines(ReadBytes(kLogPath)).size();
  EXPECT_EQ(session.FormatText(L"{a}\\b 100%"), L"{a}\\b 100%");
  EXPECT_EQ(session.FormatString(L"100%%"), L"100%");
  EXPECT_EQ(LogLines(ReadBytes(kLogPath)).size(), lines);
}

TEST_F(InstallerOperationsTest, FormatTextKeepsPercentSignsAndLogsTheExpansion) {
  BeginWith({{L"A", L"alpha"}});
  EXPECT_EQ(session.FormatText(L"[A] 100%s%n"), L"alpha 100%s%n");
  EXPECT_EQ(LastLine(), L"    => msiString: \"[A] 100%s%n\" formatted to: alpha 100%s%n");
  EXPECT_EQ(session.FormatString(L"[%s]", std::wstring(L"A")), L"alpha");
}

TEST_F(InstallerOperationsTest, LongExpansionsAreNotCut) {
  std::wstring value(5000, L'x');
  BeginWith({{L"LONG", value}});
  EXPECT_EQ(session.FormatText(L"[LONG]!"), value + L"!");
}

// The installer's own answer for a template, to hold the session's expansions against, read as a
// custom action reads text: up to its first NUL (which [~] puts in).
std::wstring InstallerFormats(MSIHANDLE session, const std::wstring& text) {
  MSIHANDLE record = MsiCreateRecord(1);
  static_cast<void>(MsiRecordSetStringW(record, 0, text.c_str()));
  std::vector<wchar_t> buffer(8192, L'\0');
  DWORD length = static_cast<DWORD>(buffer.size());
  static_cast<void>(MsiFormatRecordW(session, record, buffer.data(), &length));
  static_cast<void>(MsiCloseHandle(record));
  return std::wstring(buffer.data(), std::min<std::size_t>(length, std::wcslen(buffer.data())));
}

// Plain property references are expanded by the session from values it read once; everything
// else goes to the installer. Either way the answer is the installer's, also for the texts that
// only look plain.
TEST_F(InstallerOperationsTest, FormattedTextExpandsAsTheInstallerDoes) {
  BeginWith({{L"A", L"alpha"},
             {L"B", L"[A]"},
             {L"A.b_2", L"dotted"},
             {L"LONG", std::wstring(3000, L'x')},
             {L"TEMPLATE", L"{[A]}"}});
  for (const wchar_t* text :
       {L"[A]",   L"[A] and [A.b_2]", L"[B]",     L"\\[A]\\",      L"[UNSET]x", L"[LONG]!", L"[TEMPLATE]", L"[1]",
        L"[~]",   L"[\\[]",           L"[[A]]",   L"{[A]}",        L"{{[A]}}",  L"[A",      L"A]",         L"[A]]",
        L"[ A ]", L"[%PATH]",         L"[#File]", L"[$Component]", L"[!File]",  L"[2A]"}) {
    EXPECT_EQ(session.FormatText(text), InstallerFormats(handle, text)) << text;
  }
}

// A value put into formatted text escaped stands as it is, wherever the text around it puts it:
// next to references, inside a group, after a backslash. Text without brackets or braces is left
// as it is.
TEST_F(InstallerOperationsTest, EscapedTextFormatsToItself) {
  BeginWith({{L"A", L"alpha"}, {L"B", L"[A]"}});
  EXPECT_EQ(runtime::EscapedForFormatting(L"C:\\Mine\\u.tpl 100%"), L"C:\\Mine\\u.tpl 100%");
  for (const wchar_t* value :
       {L"[A]",   L"[[B]]", L"[\\[]", L"[\\]]", L"[\\]",    L"[",    L"]",    L"][",      L"{",       L"}",
        L"}{",    L"{}",    L"{[A]}", L"{{A}}", L"{{[A]}}", L"[~]",  L"[1]",  L"[%PATH]", L"[#File]", L"[$C]",
        L"\\[A]", L"a]\\b", L"[A\\",  L"\\",    L"[ A ]",   L"{[A]", L"[A]}", L"[UNSET]x"}) {
    std::wstring escaped = runtime::EscapedForFormatting(value);
    EXPECT_EQ(InstallerFormats(handle, escaped), value) << value;
    EXPECT_EQ(session.FormatText(escaped), value) << value;
    EXPECT_EQ(InstallerFormats(handle, L"[A]" + escaped + L"[A]"), L"alpha" + std::wstring(value) + L"alpha") << value;
    EXPECT_EQ(InstallerFormats(handle, L"{[A]" + escaped + L"}"), L"alpha" + std::wstring(value)) << value;
    EXPECT_EQ(InstallerFormats(handle, L"{[UNSET]" + escaped + L"}"), L"") << value;
    EXPECT_EQ(InstallerFormats(handle, L"C:\\" + escaped + L"\\[A]"), L"C:\\" + std::wstring(value) + L"\\alpha")
        << value;
  }
}

TEST_F(InstallerOperationsTest, APropertyIsReadOnceForFormattedTextUntilOneChanges) {
  BeginWith({{L"ROOT", L"C:\\Data\\"}});
  EXPECT_EQ(session.FormatText(L"[ROOT]one"), L"C:\\Data\\one");
  standin::FailInstallerCalls(true);
  EXPECT_EQ(session.FormatText(L"[ROOT]two"), L"C:\\Data\\two");
  EXPECT_EQ(LastLine(), L"    => msiString: \"[ROOT]two\" formatted to: C:\\Data\\two");
  // A property the installer cannot give leaves the text to the installer's answer.
  EXPECT_EQ(session.FormatText(L"[ROOT][OTHER]"), L"");
  standin::FailInstallerCalls(false);
  static_cast<void>(session.SetProperty(L"ROOT", L"D:\\"));
  EXPECT_EQ(session.FormatText(L"[ROOT]three"), L"D:\\three");
}

// A property asked again is answered from the first answer, with its "Get" line each time, until
// one is set; the clock's properties change by themselves and are asked every time.
TEST_F(InstallerOperationsTest, APropertyIsAskedOnceUntilOneIsSet) {
  BeginWith({{L"CP_GENERIC_ONLY", L"1"}, {L"Time", L"09:30:00"}});
  EXPECT_EQ(session.GetProperty(L"CP_GENERIC_ONLY"), L"1");
  EXPECT_EQ(session.GetProperty(L"Time"), L"09:30:00");
  standin::FailInstallerCalls(true);
  EXPECT_EQ(session.GetProperty(L"CP_GENERIC_ONLY"), L"1");
  EXPECT_EQ(LastLine(), L"    => Get: CP_GENERIC_ONLY: 1");
  EXPECT_EQ(session.GetProperty(L"Time"), L"");
  standin::FailInstallerCalls(false);
  static_cast<void>(session.SetProperty(L"CP_GENERIC_ONLY", L"0"));
  EXPECT_EQ(session.GetProperty(L"CP_GENERIC_ONLY"), L"0");
}

TEST_F(InstallerOperationsTest, OperationsAreInertBeforeBegin) {
  // A session is attached to an installer only by Begin; a handle the installer gave another
  // session is not this one's.
  runtime::CustomActionSession fresh;
  handle = Immediate({{L"A", L"alpha"}});
  EXPECT_EQ(fresh.GetProperty(L"A"), L"");
  EXPECT_EQ(fresh.SetProperty(L"B", L"x").Code(), 0xFFFFFFFFu);
  EXPECT_EQ(fresh.SetProperty(L"B", L"%d", 1).Code(), 0xFFFFFFFFu);
  EXPECT_FALSE(fresh.EvaluateCondition(L"A"));
  EXPECT_EQ(fresh.FormatText(L"[A]"), L"");
  EXPECT_EQ(fresh.FormatString(L"[A]"), L"");
  EXPECT_EQ(standin::Property(handle, L"B"), std::nullopt);
  EXPECT_FALSE(Exists(kLogPath));
}

}  // namespace
