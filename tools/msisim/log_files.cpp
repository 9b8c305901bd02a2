/*
 * Turns a command line's paths into streams of log files read one after another. A folder is
 * walked through its whole tree for files named like logs, any other existing path is taken as it
 * is, and an absent path goes to the missing list. Files are grouped by StreamKey, which drops a
 * rotation suffix, and each group is re-sorted as it grows so that its rotated parts come first.
 */
#include "log_files.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <system_error>

namespace msisim {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// "x.log" is a log; so is "x.log.1", its rotated part.
bool NamedLikeLog(const fs::path& path) {
  std::string name = Lower(path.filename().string());
  std::size_t dot = name.rfind('.');
  // Drops one all-digit suffix before the test: "app.LOG.12" becomes "app.log" and passes, and
  // "app.log.1a" keeps its suffix and fails. "app.log." also keeps its dot, since nothing follows
  // it, and fails.
  if (dot != std::string::npos && dot + 1 < name.size() &&
      std::all_of(name.begin() + static_cast<long>(dot) + 1, name.end(),
                  [](unsigned char c) { return std::isdigit(c); })) {
    name.erase(dot);
  }
  return name.size() > 4 && name.substr(name.size() - 4) == ".log";
}

// "x.log.1" goes with "x.log", before it.
std::string StreamKey(const fs::path& path) {
  // Works on the whole path and keeps its letter case apart from the ".log" test, so
  // "logs/a.LOG.2" gets the key "logs/a.LOG". The same file named through two path spellings gets
  // two keys.
  std::string text = path.string();
  std::size_t dot = text.rfind('.');
  bool rotated = dot != std::string::npos && Lower(text.substr(0, dot)).ends_with(".log") &&
                 text.substr(dot + 1).find_first_not_of("0123456789") == std::string::npos;
  return rotated ? text.substr(0, dot) : text;
}

void AddFolder(const fs::path& folder, std::vector<fs::path>& files) {
  std::error_code error;
  std::vector<fs::path> found;
  // The walk stops at the first error in opening the folder or stepping to the next entry, and
  // keeps what it found so far. Folders it may not open are skipped rather than ending the walk.
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error) && NamedLikeLog(it->path())) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
}

}  // namespace

FoundLogs FindLogs(const std::vector<fs::path>& paths) {
  FoundLogs result;
  std::vector<fs::path> files;
  for (const fs::path& path : paths) {
    std::error_code error;
    if (fs::is_directory(path, error)) {
      AddFolder(path, files);
    } else if (fs::exists(path, error)) {
      files.push_back(path);
    } else {
      result.missing.push_back(path.string());
    }
  }
  std::map<std::string, std::size_t> streamOf;
  for (const fs::path& file : files) {
    // Maps each key to the index of its stream, so streams come out in the order their first file
    // was met.
    auto [found, added] = streamOf.emplace(StreamKey(file), result.streams.size());
    if (added) result.streams.emplace_back();
    LogStream& stream = result.streams[found->second];
    // A file named twice, for example directly and through its folder, is kept once.
    if (std::find(stream.begin(), stream.end(), file) != stream.end()) continue;
    stream.push_back(file);
    // The rotated part is the older: it is read first, the higher the number the earlier.
    std::sort(stream.begin(), stream.end(), [](const fs::path& a, const fs::path& b) {
      bool aRotated = StreamKey(a) != a.string();
      bool bRotated = StreamKey(b) != b.string();
      // Rotated parts go first, and each group is in descending path order: a.log, a.log.1 and
      // a.log.2 are read as a.log.2, a.log.1, a.log.
      if (aRotated != bRotated) return aRotated;
      return a.string() > b.string();
    });
  }
  return result;
}

}  // namespace msisim
