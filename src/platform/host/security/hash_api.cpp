// advapi32's hashes as far as the library asks for them: a verify-only context of the AES
// provider and SHA-256, computed by OpenSSL.
#include <openssl/evp.h>

#include <memory>

#include "kernel/machine.h"

using standin::Fail;

namespace {

constexpr DWORD kNteBadAlgid = 0x80090008u;
constexpr DWORD kNteBadType = 0x8009000Au;
constexpr DWORD kNteBadFlags = 0x80090009u;
constexpr DWORD kSha256Size = 32;

// The provider context holds nothing; it is a handle so that a release can be told from a leak.
class ProviderObject : public standin::KernelObject {};

class HashObject : public standin::KernelObject {
 public:
  HashObject() : context_(EVP_MD_CTX_new()) {}
  ~HashObject() override { EVP_MD_CTX_free(context_); }
  HashObject(const HashObject&) = delete;
  HashObject& operator=(const HashObject&) = delete;
  EVP_MD_CTX* Context() const { return context_; }
  // Once read, the value is final: more data is refused, as Windows refuses it.
  bool finished = false;
  unsigned char value[kSha256Size] = {};

 private:
  EVP_MD_CTX* context_;
};

HashObject* HashOf(HCRYPTHASH handle) { return standin::KernelObjectAs<HashObject>(reinterpret_cast<HANDLE>(handle)); }

}  // namespace

extern "C" BOOL CryptAcquireContextW(HCRYPTPROV* phProv, LPCWSTR szContainer, LPCWSTR /*szProvider*/, DWORD dwProvType,
                                     DWORD dwFlags) {
  if (phProv == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (dwProvType != PROV_RSA_AES) return Fail(kNteBadType, FALSE);
  // Key containers are not modelled: only a context that verifies, which needs none.
  if (dwFlags != CRYPT_VERIFYCONTEXT || szContainer != nullptr) return Fail(kNteBadFlags, FALSE);
  *phProv = reinterpret_cast<HCRYPTPROV>(standin::AddKernelObject(std::make_unique<ProviderObject>()));
  return TRUE;
}

extern "C" BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD /*dwFlags*/) {
  return CloseHandle(reinterpret_cast<HANDLE>(hProv));
}

extern "C" BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY /*hKey*/, DWORD /*dwFlags*/,
                                HCRYPTHASH* phHash) {
  if (phHash == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (standin::KernelObjectAs<ProviderObject>(reinterpret_cast<HANDLE>(hProv)) == nullptr) {
    return Fail(ERROR_INVALID_HANDLE, FALSE);
  }
  if (Algid != CALG_SHA_256) return Fail(kNteBadAlgid, FALSE);
  auto hash = std::make_unique<HashObject>();
  if (hash->Context() == nullptr || EVP_DigestInit_ex(hash->Context(), EVP_sha256(), nullptr) != 1) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  }
  *phHash = reinterpret_cast<HCRYPTHASH>(standin::AddKernelObject(std::move(hash)));
  return TRUE;
}

extern "C" BOOL CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD /*dwFlags*/) {
  HashObject* hash = HashOf(hHash);
  if (hash == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (hash->finished || (pbData == nullptr && dwDataLen != 0)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  return EVP_DigestUpdate(hash->Context(), pbData, dwDataLen) == 1 ? TRUE : Fail(ERROR_INVALID_PARAMETER, FALSE);
}

extern "C" BOOL CryptGetHashParam(HCRYPTHASH hHash, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD /*dwFlags*/) {
  HashObject* hash = HashOf(hHash);
  if (hash == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (dwParam != HP_HASHVAL || pdwDataLen == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (pbData == nullptr || *pdwDataLen < kSha256Size) {
    *pdwDataLen = kSha256Size;
    return pbData == nullptr ? TRUE : Fail(ERROR_MORE_DATA, FALSE);
  }
  if (!hash->finished) {
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(hash->Context(), hash->value, &size) != 1) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    hash->finished = true;
  }
  std::copy(std::begin(hash->value), std::end(hash->value), pbData);
  *pdwDataLen = kSha256Size;
  return TRUE;
}

extern "C" BOOL CryptDestroyHash(HCRYPTHASH hHash) {
  if (HashOf(hHash) == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  return CloseHandle(reinterpret_cast<HANDLE>(hHash));
}
