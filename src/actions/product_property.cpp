#include "actions/product_property.h"

namespace actions {

InstalledProduct::InstalledProduct(const std::wstring& productCode) {
  open_ = MsiOpenProductW(productCode.c_str(), handle_.Receive()) == ERROR_SUCCESS;
}

std::wstring InstalledProduct::Property(const std::wstring& name) const {
  if (!open_) return {};
  // A cut install folder would send a whole product to a wrong folder, so the read grows its buffer.
  // A property the product does not have reads as empty, which is this call's answer for it.
  std::wstring value;
  static_cast<void>(runtime::ReadInstallerText(runtime::kTextBufferSize, value, [&](wchar_t* buffer, DWORD* length) {
    return MsiGetProductPropertyW(handle_.Get(), name.c_str(), buffer, length);
  }));
  return value;
}

std::wstring InstalledProduct::InstallFolder() const {
  std::wstring folder = Property(L"INSTALLDIR");
  folder += Property(L"KRVN_INSTALL_PATH");
  folder += L'\\';
  return folder;
}

}  // namespace actions
