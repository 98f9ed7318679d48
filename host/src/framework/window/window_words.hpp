#pragma once
// The words a window shows of its own, around its page (not the page's), and the names it gives the
// files a page downloads. They are the program's, in its learner's language, so the program gives them.
//
// Each has a plain English default: a window built without them (a test, a new window kind) still
// names every field and button, to the eye and to a screen reader, where empty texts would leave bare
// icons and blank buttons. The program's window gives them all.

#include <string>

namespace qv::framework {

// The find bar over the page (the Linux engine; the Windows runtime has its own).
struct FindBarWords {
  std::string placeholder = "Find in page";  // in the empty field, and the field's name
  std::string not_found = "Not found";       // beside a text that has no match
  std::string previous = "Previous";         // the buttons' names (they show icons)
  std::string next = "Next";
  std::string close = "Close";
};

// The bar of arriving downloads below the page (the Linux engine; the Windows runtime has its own).
struct DownloadBarWords {
  std::string cancel = "Cancel";  // the button that stops one download
};

// The dialog when the window's browser cannot be made, and the text the window then draws in its
// place (the Windows engine): the instruction, then the reason label before the system's own text.
struct BrowserFailureWords {
  std::string title = "Error";
  std::string instruction = "The window could not be opened.";
  std::string reason_label = "Reason: ";
  std::string try_again = "Try again";  // the default button
  std::string close = "Close";
};

struct WindowWords {
  FindBarWords find_bar;
  DownloadBarWords download_bar;
  BrowserFailureWords browser_failure;
};

// The names of downloaded files in the download folder (the Linux engine; the Windows runtime names
// its own). Applied as rules/download_names.hpp's usable_download_naming makes them safe.
struct DownloadNaming {
  // Added to a file's name while it arrives. At start, files in the download folder that end in it and
  // that no running copy holds are taken as left by a copy that ended early, and removed: it must be
  // one no other program's files end in.
  std::string partial_suffix = ".downloading";
  // The name of a file whose suggested name leaves nothing usable.
  std::string fallback_name = "download";
};

}  // namespace qv::framework
