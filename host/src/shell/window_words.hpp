#pragma once
// What the program's windows say of their own, around the page, in the learner's language: the find
// bar, the bar of arriving downloads, the dialog when a window's browser cannot be made; and the names
// downloaded files carry while they arrive and when the server suggests none.

#include "framework/window/window_words.hpp"

namespace qv::shell {

[[nodiscard]] framework::WindowWords window_words();

[[nodiscard]] framework::DownloadNaming download_naming();

}  // namespace qv::shell
