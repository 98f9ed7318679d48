#pragma once
// The Linux log-in entry: an XDG autostart desktop entry, written and judged as plain text.

#include <string>
#include <string_view>

#include "desktop/autostart.hpp"

namespace qv::desktop {

// One argument of an Exec line: left bare when harmless, otherwise in double quotes with `"`, `` ` ``,
// `$` and `\` escaped; `%` is doubled either way so it is never taken for a field code.
[[nodiscard]] std::string quote_exec_argument(std::string_view argument);

// The Exec value before key-file escaping: the quoted path, then the quoted arguments, blank-separated.
[[nodiscard]] std::string exec_line(const AutostartRecord& record);

// A string value as a key file stores it: `\` doubled, line breaks and tabs as \n \r \t, a leading
// blank as \s so the reader does not strip it.
[[nodiscard]] std::string escape_key_file_string(std::string_view value);

// The whole entry, [Desktop Entry] group only; TryExec names the program when its path is absolute.
[[nodiscard]] std::string desktop_entry_text(const AutostartRecord& record, std::string_view icon_name);

// True when the entry's [Desktop Entry] group has an Exec key and is not switched off
// (Hidden=true or X-GNOME-Autostart-enabled=false), the way session managers read it.
[[nodiscard]] bool desktop_entry_in_force(std::string_view file_text);

}  // namespace qv::desktop
