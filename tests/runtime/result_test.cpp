#include "runtime/result.h"

#include <gtest/gtest.h>

namespace {

using runtime::Result;

struct HResultCase {
  const char* name;
  HRESULT hr;
  DWORD code;
};

class ResultFromHResult : public testing::TestWithParam<HResultCase> {};

// The action log's open answers in HRESULTs; what reaches the log line must be the Win32 error
// it carries, and a failure without one must never read as success.
TEST_P(ResultFromHResult, CarriesTheWin32Error) {
  Result result = Result::FromHResult(GetParam().hr, L"C:\\Temp\\PelmoCustom.log");
  EXPECT_EQ(result.Code(), GetParam().code);
  EXPECT_EQ(result.Ok(), GetParam().code == ERROR_SUCCESS);
  if (!result.Ok()) {
    EXPECT_EQ(result.Context(), L"C:\\Temp\\PelmoCustom.log");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultFromHResult,
    testing::Values(HResultCase{"Success", S_OK, ERROR_SUCCESS}, HResultCase{"OtherSuccessCode", 1, ERROR_SUCCESS},
                    HResultCase{"SharingViolation", HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION),
                                ERROR_SHARING_VIOLATION},
                    HResultCase{"AccessDenied", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), ERROR_ACCESS_DENIED},
                    // E_FAIL: no Win32 facility, so its low word (0x4005) is no Win32 error.
                    HResultCase{"NotWin32", static_cast<HRESULT>(0x80004005u), ERROR_FUNCTION_FAILED}),
    [](const auto& info) { return info.param.name; });

TEST(ResultTest, ALastErrorIsAFailureEvenWhenTheCallLeftNone) {
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(Result::LastError().Ok());
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(Result::LastErrorOr(ERROR_DIR_NOT_EMPTY).Code(), ERROR_DIR_NOT_EMPTY);
  SetLastError(ERROR_DISK_FULL);
  EXPECT_EQ(Result::LastError().Code(), ERROR_DISK_FULL);
}

TEST(ResultTest, ADescribedFailureKeepsItsWordsAndIsAFailureWithoutACode) {
  Result result = Result::Described(L"line 3, column 7: expected '>'");
  EXPECT_FALSE(result.Ok());
  EXPECT_EQ(result.Message(), L"line 3, column 7: expected '>'");
  EXPECT_FALSE(Result::Described(L"", ERROR_SUCCESS).Ok());
}

}  // namespace
