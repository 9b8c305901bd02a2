// Memory for one parser and the tree it builds, up to a fixed total. Entity references can make
// a small document expand into gigabytes of text (one large entity referenced many times); a
// parse that needs more than any description could is stopped instead of exhausting the
// installer's process. The parser allocates here; the tree, which lives in the library's own
// memory, is charged here as it grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <xercesc/framework/MemoryManager.hpp>

namespace xmldoc {

class BoundedMemory : public xercesc::MemoryManager {
 public:
  // The product's description and everything the actions build from it take well under a
  // megabyte; a document tree takes a few times its file's size. A document that expands
  // beyond what its own bytes could build is stopped at the base limit.
  static constexpr std::size_t kBaseLimitBytes = std::size_t{64} << 20;
  static constexpr std::size_t kLimitPerFileByte = 32;

  BoundedMemory() = default;

  // The limit for a document of this many bytes.
  void LimitForDocument(std::uint64_t documentBytes);
  std::size_t LimitBytes() const { return limit_; }

  xercesc::MemoryManager* getExceptionMemoryManager() override;
  // Throws the library's OutOfMemoryException beyond the limit, as the library expects.
  void* allocate(XMLSize_t size) override;
  void deallocate(void* p) override;

  // Counts memory the tree of the parse takes against the limit; throws as allocate does beyond
  // it. Reset gives the charges back, for a parse that starts over.
  void Charge(std::size_t bytes);

  // Whether an allocation was refused since the last Reset.
  bool Exhausted() const { return exhausted_; }
  void Reset();

 private:
  std::size_t limit_ = kBaseLimitBytes;
  std::size_t used_ = 0;
  std::size_t charged_ = 0;
  bool exhausted_ = false;
};

}  // namespace xmldoc
