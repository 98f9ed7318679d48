// Showing items in Explorer: one window per folder with its items selected.

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "base/utf.hpp"
#include "desktop/open_external.hpp"
#include "desktop/win32/open_external_shell_win32.hpp"

namespace qv::desktop {

namespace {

// The returned owner frees the list; a path the shell cannot turn into one becomes an error naming
// that path.
tl::expected<ItemIdList, std::string> item_id_list(std::string_view path) {
  ItemIdList list(::ILCreateFromPathW(base::utf8_to_utf16_lossy(path).c_str()));
  if (!list) return tl::unexpected("Failed to convert path '" + std::string(path) + "' to ITEMIDLIST");
  return list;
}

}  // namespace

tl::expected<void, std::string> reveal_in_folder(std::string_view folder, const std::vector<std::string>& items) {
  // Declared first so it is destroyed last, after the item lists below have been freed.
  ComApartment com;
  auto folder_list = item_id_list(folder);
  if (!folder_list) return tl::unexpected(folder_list.error());
  std::vector<ItemIdList> owned;
  std::vector<LPCITEMIDLIST> selection;
  for (const auto& item : items) {
    auto list = item_id_list(item);
    // One item that fails to convert ends the call before any window opens.
    if (!list) return tl::unexpected(list.error());
    // The raw pointer stays valid after the move: `owned` takes over the same list, and its growth
    // moves only the owners.
    selection.push_back(list->get());
    owned.push_back(std::move(*list));
  }
  // A failure to show is not reported.
  (void)::SHOpenFolderAndSelectItems(folder_list->get(), static_cast<UINT>(selection.size()), selection.data(), 0);
  return {};
}

}  // namespace qv::desktop
