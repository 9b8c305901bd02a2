// The FilePath operations that walk folders: listing, and copying a file into a folder it makes.
#include "fsutil/directory_search.h"
#include "fsutil/file_path.h"

namespace fsutil {

namespace {

std::wstring SearchPattern(const FilePath& path) {
  return path.Text().find(L'*') != std::wstring::npos ? path.Text() : path.Combine(L"*.*");
}

void AppendListing(const FilePath& path, ListMode mode, bool recursive, std::vector<std::wstring>& listing) {
  DirectorySearch search;
  for (bool found = search.Start(SearchPattern(path)); found; found = search.Next()) {
    if (search.IsDotEntry()) continue;
    if (search.IsFolder()) {
      FilePath folder(search.FullPath());
      if (mode == Folders) listing.push_back(folder.Combine());
      // Sub-folders are visited whatever the mode.
      if (recursive) AppendListing(folder, mode, recursive, listing);
    } else if (mode == Files) {
      listing.push_back(search.FullPath());
    }
  }
}

}  // namespace

std::vector<std::wstring> FilePath::List(ListMode mode, bool recursive) const {
  std::vector<std::wstring> listing;
  AppendListing(*this, mode, recursive, listing);
  return listing;
}

BOOL FilePath::Copy(const std::wstring& destination, bool overwrite) const {
  // A folder that cannot be made fails the copy below, which is the answer.
  static_cast<void>(FilePath(FilePath(destination).ParentFolder()).CreateFolder(L""));
  return CopyFileW(text_.c_str(), destination.c_str(), overwrite ? FALSE : TRUE);
}

}  // namespace fsutil
