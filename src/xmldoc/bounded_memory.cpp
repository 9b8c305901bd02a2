/*
 * A Xerces memory manager that counts every block it hands out, plus the bytes charged for the
 * tree, in used_, and refuses any request that would pass limit_. Each block carries its size in a
 * header ahead of the caller's pointer so deallocate can give that size back. charged_ keeps the
 * tree's share apart so that Reset returns only the tree's share.
 */
#include "xmldoc/bounded_memory.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

namespace xmldoc {

namespace {

// Each block starts with its size, padded so that the caller's part keeps the strictest alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t) > sizeof(std::size_t) ? alignof(std::max_align_t)
                                                                                : sizeof(std::size_t);

}  // namespace

xercesc::MemoryManager* BoundedMemory::getExceptionMemoryManager() {
  return xercesc::XMLPlatformUtils::fgMemoryManager->getExceptionMemoryManager();
}

void BoundedMemory::LimitForDocument(std::uint64_t fileBytes) {
  // room caps the file size so the sum cannot overflow size_t; a 1 MiB file gives 64 + 32 = 96
  // MiB.
  std::uint64_t room = (std::numeric_limits<std::size_t>::max() - kBaseLimitBytes) / kLimitPerFileByte;
  limit_ = kBaseLimitBytes + static_cast<std::size_t>(std::min(fileBytes, room)) * kLimitPerFileByte;
}

void BoundedMemory::Charge(std::size_t bytes) {
  // Comparing against limit_ - used_ avoids the overflow that computing used_ + bytes could hit.
  if (bytes > limit_ - used_) {
    exhausted_ = true;
    throw xercesc::OutOfMemoryException();
  }
  used_ += bytes;
  charged_ += bytes;
}

void BoundedMemory::Reset() {
  exhausted_ = false;
  used_ -= charged_;
  charged_ = 0;
}

void* BoundedMemory::allocate(XMLSize_t size) {
  if (size > limit_ - used_) {
    exhausted_ = true;
    throw xercesc::OutOfMemoryException();
  }
  auto* block = static_cast<unsigned char*>(xercesc::XMLPlatformUtils::fgMemoryManager->allocate(size + kHeader));
  std::memcpy(block, &size, sizeof size);
  used_ += size;
  return block + kHeader;
}

void BoundedMemory::deallocate(void* p) {
  if (p == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  used_ -= size;
  xercesc::XMLPlatformUtils::fgMemoryManager->deallocate(block);
}

}  // namespace xmldoc
