/*
 * Handles partial download files on disk, using flock to tell those in use from those left behind.
 * A PartialFileHold keeps a shared lock while its file is written; remove_left_over asks for an
 * exclusive lock without waiting and deletes only if it gets one. KeptFiles, a text file with one
 * path per line, protects complete files from that deletion. move_into_place gives a finished file
 * its final name, trying further names when one is taken.
 */
#include "framework/gtk/gtk_download_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "base/os_error.hpp"
#include "framework/rules/download_names.hpp"

namespace qv::framework::gtk {

namespace {

bool exists(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS) != FALSE; }

std::string join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// A file that cannot be opened reads as an empty list, so a list not yet created needs no special
// case.
std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace

PartialFileHold::PartialFileHold(const std::string& path) {
  // Close-on-exec matters for the lock: a child program inheriting the descriptor would keep it
  // held after this object closes its own. If opening fails, the object simply holds nothing.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ >= 0 && ::flock(fd_, LOCK_SH | LOCK_NB) != 0) {
    // A file system without locks: the file is not held, and no other copy can tell that it is in use.
    ::close(fd_);
    fd_ = -1;
  }
}

// The source is left with -1, so its destructor closes nothing and the lock carries on in the new
// object.
PartialFileHold::PartialFileHold(PartialFileHold&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

PartialFileHold& PartialFileHold::operator=(PartialFileHold&& other) noexcept {
  if (this != &other) {
    // Closing drops the lock on the old file, so assigning an empty hold is how a caller releases
    // one early.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

PartialFileHold::~PartialFileHold() {
  if (fd_ >= 0) ::close(fd_);
}

void KeptFiles::add(const std::string& path) const {
  std::ofstream(list_path_, std::ios::app) << path << '\n';
}

bool KeptFiles::contains(const std::string& path) const {
  const auto lines = read_lines(list_path_);
  // Compares whole strings, so a path must be spelled exactly as it was given to add().
  return std::find(lines.begin(), lines.end(), path) != lines.end();
}

void KeptFiles::forget_missing() const {
  const auto lines = read_lines(list_path_);
  std::ostringstream kept;
  bool dropped = false;
  for (const auto& line : lines) {
    if (exists(line)) {
      kept << line << '\n';
    } else {
      dropped = true;
    }
  }
  // The list is rewritten only when an entry went, and removed when none remain.
  if (!dropped) return;
  if (kept.str().empty()) {
    (void)g_unlink(list_path_.c_str());
  } else {
    (void)g_file_set_contents(list_path_.c_str(), kept.str().c_str(), -1, nullptr);
  }
}

void remove_engine_file(const std::string& path) {
  (void)::unlink((path + std::string(kEnginePartialSuffix)).c_str());
}

bool remove_left_over(const std::string& path, const KeptFiles& kept) {
  // With O_NOFOLLOW a symbolic link fails with an error other than ENOENT, so it is left alone and
  // the name counts as not free.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno != ENOENT) return false;
    // The writer always keeps the partial file itself: engine data without it is left over too.
    remove_engine_file(path);
    return true;
  }
  // Taken only when no writer holds it; a file system without locks cannot tell, so the file stays.
  bool gone = false;
  // The lock comes first and is held through the unlink. flock locks belong to the open file, not
  // the process, so a hold in this same process also blocks the removal.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && !kept.contains(path) && ::unlink(path.c_str()) == 0) {
    remove_engine_file(path);
    gone = true;
  }
  ::close(fd);
  return gone;
}

void clean_left_overs(const std::string& folder, std::string_view partial_suffix, const KeptFiles& kept) {
  kept.forget_missing();
  if (partial_suffix.empty()) return;  // it would name every file in the folder
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return;
  std::set<std::string> partials;
  while (const dirent* entry = ::readdir(directory)) {
    std::string_view name = entry->d_name;
    // An engine file leads to the path of its partial file, so engine data whose partial file is
    // gone is found too; the set merges the two when both exist.
    if (name.ends_with(kEnginePartialSuffix)) name.remove_suffix(kEnginePartialSuffix.size());
    // Strictly longer, so a file named just like the suffix is not touched.
    if (name.size() > partial_suffix.size() && name.ends_with(partial_suffix)) {
      partials.insert(join(folder, std::string(name)));
    }
  }
  ::closedir(directory);
  for (const auto& path : partials) {
    if (!g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) (void)remove_left_over(path, kept);
  }
}

tl::expected<std::string, std::string> move_into_place(const std::string& from, const std::string& folder,
                                                       const std::string& name,
                                                       const std::function<bool(const std::string&)>& taken) {
  std::string target = name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string to = join(folder, target);
    // The kernel checks and renames in one step, so a file another program creates at the last
    // moment gives EEXIST and is not overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return to;
    // Saved at once, since later calls may change errno.
    const int error = errno;
    if (error == EINVAL || error == ENOSYS) {
      // A file system without no-replace renames: check, then rename (the window is small).
      if (!exists(to)) {
        if (::rename(from.c_str(), to.c_str()) == 0) return to;
        return tl::unexpected(base::last_os_error_text());
      }
    } else if (error != EEXIST) {
      return tl::unexpected(base::os_error_text(error));
    }
    // The name just found taken counts as taken whatever `taken` says of it.
    auto next = first_free_name(name, [&](const std::string& candidate) {
      return candidate == name || candidate == target || taken(candidate);
    });
    if (!next) break;
    // The search restarts from `name` each time: if "a.pdf" and then "a (1).pdf" prove taken, "a
    // (2).pdf" is the next one that can be tried. The loop ends after 100 attempts.
    target = *next;
  }
  return tl::unexpected(std::string("every name for the file is taken"));
}

}  // namespace qv::framework::gtk
