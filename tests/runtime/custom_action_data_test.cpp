/*
 * Checks the text forms that carry data into deferred actions. SplitCustomActionData breaks
 * CustomActionData into fields, exact bytes travel as base64 fields, and ';' and '|' inside a
 * field are escaped. A separate log form shows no content. The session tests check that each Begin
 * replaces the fields read by the last one, and that a deferred Begin leaves the immediate
 * action's install type untouched.
 */
#include "runtime/custom_action_data.h"

#include <gmock/gmock.h>

#include "runtime/custom_action_session.h"
#include "test_machine.h"

namespace {

using testing::ElementsAreArray;

struct SplitCase {
  const wchar_t* value;
  std::vector<std::wstring> fields;
};

// Prints a case as its input text only, so a failure shows which string was split.
void PrintTo(const SplitCase& entry, std::ostream* out) { *out << testing::PrintToString(std::wstring(entry.value)); }

class SplitCustomActionData : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCustomActionData, YieldsTheFieldsInOrder) {
  EXPECT_THAT(runtime::SplitCustomActionData(GetParam().value), ElementsAreArray(GetParam().fields));
}

// As the table has it, empty input gives no fields; otherwise the first field is kept even when
// empty, later empty fields are dropped and blank ones are kept. For example ";;;" splits into
// four empty pieces of which only the first stays, and "a;;b;" gives a and b.
INSTANTIATE_TEST_SUITE_P(Cases, SplitCustomActionData,
                         testing::Values(SplitCase{L"", {}},                       //
                                         SplitCase{L"a", {L"a"}},                  //
                                         SplitCase{L"a;;b;", {L"a", L"b"}},        //
                                         SplitCase{L";a", {L"", L"a"}},            //
                                         SplitCase{L"a; ;b", {L"a", L" ", L"b"}},  //
                                         SplitCase{L";;;", {L""}},                 //
                                         SplitCase{L"C:\\t\\x.xml; ; ;", {L"C:\\t\\x.xml", L" ", L" "}}));

// Bytes that must arrive exactly travel as base64: every length's padding, every byte value, and
// text that is not base64 is refused rather than read as something else.
TEST(ActionDataBytes, TravelExactlyAndNothingElseReadsAsBytes) {
  std::string every;
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  for (const std::string& bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"), every}) {
    EXPECT_EQ(runtime::FieldAsBytes(runtime::BytesAsField(bytes)), bytes);
  }
  // Four bytes make one full group of three, giving four characters, plus one left-over byte,
  // giving two characters and "==" padding.
  EXPECT_EQ(runtime::BytesAsField(std::string("\xFF\xFE<\0", 4)), L"//48AA==");
  // Refused: a length that is not a multiple of four, '=' anywhere but at the end, and a character
  // outside the alphabet such as ';'.
  for (const wchar_t* text : {L"abc", L"ab=c", L"=abc", L"a;bc", L"ab==abcd"}) {
    EXPECT_EQ(runtime::FieldAsBytes(text), std::nullopt) << testing::PrintToString(std::wstring(text));
  }
}

// What the logs show of CustomActionData: names and paths as they are, content by its size, and a
// hidden value not at all.
TEST(ActionDataDescription, ShowsNoContentAndNoSecret) {
  // In the expected text, fields without '=' and ProductCode's value stay as they are. Resolved,
  // Description and Deployment keep only their length, even zero, and each HiddenValue field loses
  // its value and its '='.
  EXPECT_EQ(runtime::DescribedActionData(L"PlmIni-1; ;C:\\a|sb; ;Resolved=<x/>;Description=QUJD;ProductCode={P};"
                                         L"Deployment=;HiddenValue=hunter22;HiddenValue=x"),
            L"PlmIni-1; ;C:\\a|sb; ;Resolved=(4 characters);Description=(4 characters);ProductCode={P};"
            L"Deployment=(0 characters);HiddenValue;HiddenValue");
  // ';' becomes "|s" and '|' becomes "|p", so an escaped field never contains the separator.
  EXPECT_EQ(runtime::EscapedField(L"a;b|c"), L"a|sb|pc");
  // Unescaping leaves an unknown pair such as "|x" and a trailing '|' as they are.
  EXPECT_EQ(runtime::UnescapedField(L"a|sb|pc|x|"), L"a;b|c|x|");
}

class CustomActionDataTest : public testing_support::MachineTest {};

TEST_F(CustomActionDataTest, EachBeginReplacesTheFieldsOfTheLastOne) {
  runtime::CustomActionSession& session = runtime::TheSession();
  session.Begin(Deferred(L"first"), L"WriteIni", L"PelmoCustom.log");
  session.Begin(Deferred(L"second"), L"WriteIni", L"PelmoCustom.log");
  ASSERT_NE(session.CustomActionDataField(0), nullptr);
  EXPECT_EQ(*session.CustomActionDataField(0), L"second");
  // Index 1 is past the single field of "second" and gives nullptr rather than an empty string.
  EXPECT_EQ(session.CustomActionDataField(1), nullptr);
}

TEST_F(CustomActionDataTest, ADeferredActionLeavesTheInstallTypeAsItWas) {
  runtime::CustomActionSession& session = runtime::TheSession();
  session.Begin(Immediate({{L"Installed", L"1"}}), L"PlmSetCustomProperties", L"PelmoCustom.log");
  std::uint32_t classified = session.InstallType();
  session.Begin(Deferred(L"x"), L"WriteIni", L"PelmoCustom.log");
  // The immediate Begin classified the install; the deferred one must not classify it again.
  EXPECT_EQ(session.InstallType(), classified);
}

}  // namespace
