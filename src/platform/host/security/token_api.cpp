// The access-token calls: OpenProcessToken, OpenThreadToken, GetTokenInformation and
// CheckTokenMembership, over the machine's accounts.
#include <cstring>

#include "kernel/machine.h"
#include "security/well_known_sids.h"

using standin::Fail;

namespace {

// The pseudo handles Windows gives for the current process and thread.
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(~std::uintptr_t{0});
// ~1 sets every bit but the lowest, so this never equals the process pseudo handle.
// OpenProcessToken and OpenThreadToken each accept only their own.
HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(~std::uintptr_t{1});

// Holds its own token, moved in by Open from a by-value copy. A handle therefore keeps answering
// with the token it was opened on, whatever happens to the machine's token list afterwards.
class TokenObject : public standin::KernelObject {
 public:
  explicit TokenObject(standin::Token token) : token_(std::move(token)) {}
  const standin::Token& Token() const { return token_; }

 private:
  standin::Token token_;
};

// The process's token. A machine without accounts has one user, or the system account when the
// process runs as it (MachineSetup::systemAccount).
standin::Token ProcessToken() {
  const standin::Machine& machine = standin::TheMachine();
  // With accounts, the token at machine.processToken is used. Without them, TokensOf is asked for
  // one standard user, and index 0 is picked when setup.systemAccount is set, index 1 otherwise.
  if (!machine.tokens.empty()) return machine.tokens[machine.processToken];
  std::vector<standin::Token> tokens = standin::TokensOf({{L"User", standin::AccountKind::StandardUser}});
  return tokens[machine.setup.systemAccount ? 0 : 1];
}

BOOL Open(standin::Token token, HANDLE* tokenHandle) {
  *tokenHandle = standin::AddKernelObject(std::make_unique<TokenObject>(std::move(token)));
  return TRUE;
}

// Lays out a fixed part followed by the SIDs it points to, in the caller's buffer.
class TokenInformation {
 public:
  // Sizes the buffer as the fixed part plus every SID, copies the SIDs back to back after the
  // fixed part, and records each one's offset. A 12-byte fixed part with SIDs of 16 and 12 bytes
  // gives 40 bytes, with the SIDs at 12 and 28. resize zeroes the fixed part.
  TokenInformation(std::size_t fixedSize, const std::vector<const standin::SidBytes*>& sids) {
    std::size_t size = fixedSize;
    for (const standin::SidBytes* sid : sids) size += sid->size();
    bytes_.resize(size);
    std::size_t at = fixedSize;
    for (const standin::SidBytes* sid : sids) {
      std::memcpy(bytes_.data() + at, sid->data(), sid->size());
      offsets_.push_back(at);
      at += sid->size();
    }
  }
  BYTE* Fixed() { return bytes_.data(); }
  // Copies into the buffer, pointing each SID pointer (at the given fixed offsets) at its copy.
  BOOL Deliver(LPVOID buffer, DWORD length, DWORD* returnLength, const std::vector<std::size_t>& pointerOffsets) {
    *returnLength = static_cast<DWORD>(bytes_.size());
    // ReturnLength is set before this check, so a first call with a null buffer learns how many
    // bytes to allocate.
    if (buffer == nullptr || length < bytes_.size()) return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
    auto* out = static_cast<BYTE*>(buffer);
    std::memcpy(out, bytes_.data(), bytes_.size());
    // The pointers are written after the copy and lead into the caller's buffer, not into bytes_,
    // so the result stays usable once this object is gone. The i-th pointer offset pairs with the
    // i-th SID passed to the constructor.
    for (std::size_t i = 0; i < pointerOffsets.size(); ++i) {
      BYTE* sid = out + offsets_[i];
      std::memcpy(out + pointerOffsets[i], &sid, sizeof sid);
    }
    return TRUE;
  }

 private:
  std::vector<BYTE> bytes_;
  std::vector<std::size_t> offsets_;
};

}  // namespace

extern "C" HANDLE GetCurrentProcess() { return kCurrentProcess; }
extern "C" HANDLE GetCurrentThread() { return kCurrentThread; }

extern "C" BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD /*DesiredAccess*/, HANDLE* TokenHandle) {
  if (TokenHandle == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (ProcessHandle != kCurrentProcess) return Fail(ERROR_INVALID_HANDLE, FALSE);
  return Open(ProcessToken(), TokenHandle);
}

// A thread has a token of its own only while it impersonates.
extern "C" BOOL OpenThreadToken(HANDLE ThreadHandle, DWORD /*DesiredAccess*/, BOOL /*OpenAsSelf*/,
                                HANDLE* TokenHandle) {
  if (TokenHandle == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (ThreadHandle != kCurrentThread) return Fail(ERROR_INVALID_HANDLE, FALSE);
  const standin::Machine& machine = standin::TheMachine();
  // Without a recorded impersonation there is no thread token. The process's token is not handed
  // out in its place.
  if (!machine.impersonated) return Fail(ERROR_NO_TOKEN, FALSE);
  return Open(machine.tokens[*machine.impersonated], TokenHandle);
}

extern "C" BOOL GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                    LPVOID TokenInformation, DWORD TokenInformationLength, DWORD* ReturnLength) {
  auto* object = standin::KernelObjectAs<TokenObject>(TokenHandle);
  if (object == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (ReturnLength == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  const standin::Token& token = object->Token();
  switch (TokenInformationClass) {
    case TokenUser: {
      ::TokenInformation layout(sizeof(TOKEN_USER), {&token.user});
      return layout.Deliver(TokenInformation, TokenInformationLength, ReturnLength, {offsetof(TOKEN_USER, User.Sid)});
    }
    case TokenOwner: {
      ::TokenInformation layout(sizeof(TOKEN_OWNER), {&token.owner});
      return layout.Deliver(TokenInformation, TokenInformationLength, ReturnLength, {offsetof(TOKEN_OWNER, Owner)});
    }
    case TokenGroups: {
      // The enabled groups, then those that only deny.
      std::vector<const standin::SidBytes*> sids;
      for (const standin::SidBytes& group : token.groups) sids.push_back(&group);
      for (const standin::SidBytes& group : token.denyOnly) sids.push_back(&group);
      // Each group takes one SID_AND_ATTRIBUTES slot after GroupCount, whatever the declared array
      // length. With three groups, the fixed part is offsetof(TOKEN_GROUPS, Groups) plus three
      // entries, and each slot's Sid offset is the pointer offset for Deliver.
      std::size_t count = sids.size();
      std::vector<std::size_t> pointers;
      for (std::size_t i = 0; i < count; ++i) {
        pointers.push_back(offsetof(TOKEN_GROUPS, Groups) + i * sizeof(SID_AND_ATTRIBUTES));
      }
      ::TokenInformation layout(offsetof(TOKEN_GROUPS, Groups) + count * sizeof(SID_AND_ATTRIBUTES), sids);
      // GroupCount and the attributes are written into the fixed part before Deliver copies it, so
      // they reach the caller with the SIDs.
      auto* groups = reinterpret_cast<TOKEN_GROUPS*>(layout.Fixed());
      groups->GroupCount = static_cast<DWORD>(count);
      for (std::size_t i = 0; i < count; ++i) {
        // Indices below token.groups.size() are the enabled groups pushed first; the rest came
        // from denyOnly. A group equal to the token's owner also gets SE_GROUP_OWNER, so an
        // enabled owner group gets 0x4 | 0x8 = 0xC.
        DWORD attributes = i < token.groups.size() ? SE_GROUP_ENABLED : SE_GROUP_USE_FOR_DENY_ONLY;
        if (*sids[i] == token.owner) attributes |= SE_GROUP_OWNER;
        std::memcpy(layout.Fixed() + pointers[i] + offsetof(SID_AND_ATTRIBUTES, Attributes), &attributes,
                    sizeof attributes);
      }
      return layout.Deliver(TokenInformation, TokenInformationLength, ReturnLength, pointers);
    }
    case TokenElevationType: {
      ::TokenInformation layout(sizeof(TOKEN_ELEVATION_TYPE), {});
      std::memcpy(layout.Fixed(), &token.elevationType, sizeof token.elevationType);
      return layout.Deliver(TokenInformation, TokenInformationLength, ReturnLength, {});
    }
    case TokenElevation: {
      ::TokenInformation layout(sizeof(TOKEN_ELEVATION), {});
      DWORD elevated = token.elevated ? 1 : 0;
      std::memcpy(layout.Fixed(), &elevated, sizeof elevated);
      return layout.Deliver(TokenInformation, TokenInformationLength, ReturnLength, {});
    }
  }
  // Reached by every information class without a case above, before anything is written to the
  // caller's buffer.
  return Fail(ERROR_INVALID_PARAMETER, FALSE);
}

// Without a token handle, the calling thread's: the impersonated account's, else the process's.
extern "C" BOOL CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, BOOL* IsMember) {
  if (IsMember == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  std::optional<standin::SidBytes> sid = standin::ReadSid(SidToCheck);
  if (!sid) return Fail(standin::kErrorInvalidSid, FALSE);
  // An explicit handle is checked against the token it was opened on only. Impersonation matters
  // only when no handle is given.
  if (TokenHandle != nullptr) {
    auto* object = standin::KernelObjectAs<TokenObject>(TokenHandle);
    if (object == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
    *IsMember = object->Token().Holds(*sid) ? TRUE : FALSE;
    return TRUE;
  }
  // A null acting token falls back to ProcessToken, the same token OpenProcessToken hands out.
  const standin::Token* acting = standin::ActingToken();
  *IsMember = (acting != nullptr ? acting->Holds(*sid) : ProcessToken().Holds(*sid)) ? TRUE : FALSE;
  return TRUE;
}
