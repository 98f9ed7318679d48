#include "shell/window_words.hpp"

namespace qv::shell {

framework::WindowWords window_words() {
  return {
      .find_bar =
          {
              .placeholder = "Sahifadan qidirish",  // "find in the page"
              .not_found = "Topilmadi",             // "not found"
              .previous = "Oldingi",
              .next = "Keyingi",
              .close = "Yopish",
          },
      .download_bar = {.cancel = "Bekor qilish"},
      // The reason after the label keeps the system's own words.
      .browser_failure =
          {
              .title = "Xatolik",                               // "error"
              .instruction = "Xizmat oynasini ochib bo'lmadi.",  // "the service's window could not be opened"
              .reason_label = "Sabab: ",                         // "reason: "
              .try_again = "Qayta urinish",
              .close = "Yopish",
          },
  };
}

framework::DownloadNaming download_naming() {
  return {
      .partial_suffix = ".yuklanmoqda",         // "being downloaded"
      .fallback_name = "yuklab-olingan-fayl",  // "downloaded file"
  };
}

}  // namespace qv::shell
