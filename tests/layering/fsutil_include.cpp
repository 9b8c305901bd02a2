// An fsutil header, included by a translation unit that sees a given floor's include path: from a
// floor above fsutil it resolves and builds, from runtime, below it, it must not resolve.
#include "fsutil/file_path.h"

std::wstring NameOf(const std::wstring& path) { return fsutil::FilePath(path).FileName(); }
