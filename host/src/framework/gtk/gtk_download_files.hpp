#pragma once
// The files of downloads on disk: a file still arriving carries the partial suffix and is held by the
// process writing it; one nobody holds was left by a program that ended early and may go. A complete
// file that could not take its name is listed in the profile, so that cleaning never takes it.

#include <functional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace qv::framework::gtk {

// A shared lock on a partial file for as long as this object lives: other copies of the program see
// the file in use.
class PartialFileHold {
 public:
  PartialFileHold() = default;
  explicit PartialFileHold(const std::string& path);
  PartialFileHold(PartialFileHold&& other) noexcept;
  PartialFileHold& operator=(PartialFileHold&& other) noexcept;
  PartialFileHold(const PartialFileHold&) = delete;
  PartialFileHold& operator=(const PartialFileHold&) = delete;
  ~PartialFileHold();

 private:
  int fd_ = -1;
};

// Complete files left under their temporary name, listed in a file of the profile folder.
class KeptFiles {
 public:
  explicit KeptFiles(std::string list_path) : list_path_(std::move(list_path)) {}
  void add(const std::string& path) const;
  [[nodiscard]] bool contains(const std::string& path) const;
  // Drops the entries whose file is gone.
  void forget_missing() const;

 private:
  std::string list_path_;
};

// Removes the partial file at `path`, with the engine's data file beside it, unless a process holds it
// or it is kept. True when no such file is left, so its name is free.
bool remove_left_over(const std::string& path, const KeptFiles& kept);

// Removes the engine's data file beside the partial file at `path`.
void remove_engine_file(const std::string& path);

// Removes every partial file in `folder` (a name ending in `partial_suffix`, with more before it), and
// the engine's data beside it, that no process holds and that is not kept.
void clean_left_overs(const std::string& folder, std::string_view partial_suffix, const KeptFiles& kept);

// Moves the complete file `from` to `folder`/`name`, replacing nothing: where that name was taken
// meanwhile (by another program), the next name `taken` says is free. Returns the final path.
[[nodiscard]] tl::expected<std::string, std::string> move_into_place(
    const std::string& from, const std::string& folder, const std::string& name,
    const std::function<bool(const std::string&)>& taken);

}  // namespace qv::framework::gtk
