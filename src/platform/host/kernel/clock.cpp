// The machine's clock: set by the host, never advancing by itself, so that logs are repeatable.
#include <chrono>
#include <cstdint>

#include "kernel/machine.h"

namespace {

// Seconds from 1601, where Windows counts time from, to 1970, where the host does.
constexpr std::uint64_t kEpochDifference = 11644473600ULL;
constexpr std::uint64_t kTicksPerSecond = 10'000'000ULL;

FILETIME FromTicks(std::uint64_t ticks) {
  return {static_cast<DWORD>(ticks & 0xFFFFFFFFU), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

namespace standin {
void SetClock(const SYSTEMTIME& utc) { TheMachine().setup.clock = utc; }

FILETIME HostFileTime(const struct timespec& time) {
  return FromTicks((static_cast<std::uint64_t>(time.tv_sec) + kEpochDifference) * kTicksPerSecond +
                   static_cast<std::uint64_t>(time.tv_nsec) / 100);
}
}  // namespace standin

extern "C" void GetSystemTime(SYSTEMTIME* lpSystemTime) {
  if (lpSystemTime != nullptr) *lpSystemTime = standin::TheMachine().setup.clock;
}

extern "C" void GetSystemTimeAsFileTime(FILETIME* lpSystemTimeAsFileTime) {
  if (lpSystemTimeAsFileTime == nullptr) return;
  const SYSTEMTIME& clock = standin::TheMachine().setup.clock;
  using namespace std::chrono;
  sys_days day = year{clock.wYear} / month{clock.wMonth} / std::chrono::day{clock.wDay};
  auto seconds = static_cast<std::uint64_t>(day.time_since_epoch().count()) * 86400ULL + clock.wHour * 3600ULL +
                 clock.wMinute * 60ULL + clock.wSecond;
  *lpSystemTimeAsFileTime = FromTicks((seconds + kEpochDifference) * kTicksPerSecond + clock.wMilliseconds * 10'000ULL);
}
