// New GUIDs: random version-4 UUIDs from the system's random source, or from a seeded generator
// when the host asks for repeatable runs.
#include <algorithm>
#include <new>
#include <random>
#include <string>

#include "kernel/machine.h"
#include "text/hex.h"

namespace standin {

namespace {
// Shared by every call: seeded chooses between the generator and the system's random device, and
// it is set only through SetGuidSeed and UseSystemRandomGuids.
struct GuidSource {
  bool seeded = false;
  std::mt19937_64 generator;
};
GuidSource& Source() {
  static GuidSource source;
  return source;
}
std::uint64_t NextRandom() {
  GuidSource& source = Source();
  if (source.seeded) return source.generator();
  static std::random_device device;
  // Two draws are combined, the first shifted up by 32 bits, to fill 64 bits.
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}
}  // namespace

void UseSystemRandomGuids() {
  TheMachine().setup.guidSeed.reset();
  Source().seeded = false;
}

void SetGuidSeed(std::uint64_t seed) {
  // The seed is recorded in the machine setup and the generator reseeded together, so the same
  // seed yields the same GUID sequence from that point on.
  TheMachine().setup.guidSeed = seed;
  Source().seeded = true;
  Source().generator.seed(seed);
}

}  // namespace standin

extern "C" RPC_STATUS UuidCreate(UUID* Uuid) {
  if (Uuid == nullptr) return RPC_S_OUT_OF_MEMORY;
  std::uint64_t high = standin::NextRandom();
  std::uint64_t low = standin::NextRandom();
  // For example, high 0x0123456789ABCDEF gives Data1 0x01234567, Data2 0x89AB and Data3 0x4DEF,
  // whose top four bits are forced to the version.
  Uuid->Data1 = static_cast<std::uint32_t>(high >> 32);
  Uuid->Data2 = static_cast<std::uint16_t>(high >> 16);
  Uuid->Data3 = static_cast<std::uint16_t>((high & 0x0FFF) | 0x4000);  // version 4
  // Data4 takes low's bytes most significant first.
  for (int i = 0; i < 8; ++i) Uuid->Data4[i] = static_cast<std::uint8_t>(low >> (8 * (7 - i)));
  Uuid->Data4[0] = static_cast<std::uint8_t>((Uuid->Data4[0] & 0x3F) | 0x80);  // RFC 4122 variant
  return RPC_S_OK;
}

extern "C" RPC_STATUS UuidToStringW(const UUID* Uuid, RPC_WSTR* StringUuid) {
  if (Uuid == nullptr || StringUuid == nullptr) return RPC_S_OUT_OF_MEMORY;
  // The real function reports a failed allocation; an exception must not cross this C boundary.
  std::wstring digits;
  text::AppendHex(digits, Uuid->Data1, 8);
  digits += L'-';
  text::AppendHex(digits, Uuid->Data2, 4);
  digits += L'-';
  text::AppendHex(digits, Uuid->Data3, 4);
  digits += L'-';
  for (std::size_t i = 0; i < 8; ++i) {
    // The hyphen before Data4[2] gives the 8-4-4-4-12 layout of 36 characters.
    if (i == 2) digits += L'-';
    text::AppendHex(digits, Uuid->Data4[i], 2);
  }
  auto* text = new (std::nothrow) wchar_t[digits.size() + 1];
  if (text == nullptr) return RPC_S_OUT_OF_MEMORY;
  // The copy includes the terminating NUL.
  std::copy(digits.c_str(), digits.c_str() + digits.size() + 1, text);
  *StringUuid = text;
  return RPC_S_OK;
}

extern "C" RPC_STATUS RpcStringFreeW(RPC_WSTR* String) {
  if (String != nullptr) {
    // The string came from new[] in UuidToStringW, so it is released with delete[] and the
    // caller's pointer is cleared.
    delete[] * String;
    *String = nullptr;
  }
  return RPC_S_OK;
}
