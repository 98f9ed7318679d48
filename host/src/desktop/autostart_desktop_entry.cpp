#include "desktop/autostart_desktop_entry.hpp"

#include <optional>

namespace qv::desktop {

namespace {

constexpr std::string_view kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";
constexpr std::string_view kEscapedInQuotes = "\"`$\\";
constexpr std::string_view kMainGroup = "Desktop Entry";

bool needs_quotes(std::string_view argument) {
  if (argument.empty()) return true;
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    // Control characters are not listed as reserved, but nothing gains from leaving them bare.
    if (kReservedInExec.find(c) != std::string_view::npos || byte < 0x20 || byte == 0x7f) return true;
  }
  return false;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Key files accept "true"/"1" and "false"/"0"; anything else leaves the key at its default.
std::optional<bool> parse_boolean(std::string_view value) {
  value = trim(value);
  if (value == "true" || value == "1") return true;
  if (value == "false" || value == "0") return false;
  return std::nullopt;
}

}  // namespace

std::string quote_exec_argument(std::string_view argument) {
  const bool quoted = needs_quotes(argument);
  std::string out;
  if (quoted) out += '"';
  for (const char c : argument) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    if (quoted && kEscapedInQuotes.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  if (quoted) out += '"';
  return out;
}

std::string exec_line(const AutostartRecord& record) {
  std::string line = quote_exec_argument(record.executable_path);
  for (const auto& argument : record.arguments) {
    line += ' ';
    line += quote_exec_argument(argument);
  }
  return line;
}

std::string escape_key_file_string(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case ' ': out += i == 0 ? "\\s" : " "; break;
      default: out += c;
    }
  }
  return out;
}

std::string desktop_entry_text(const AutostartRecord& record, std::string_view icon_name) {
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + escape_key_file_string(record.entry_name) + "\n";
  // Once the program is removed the session skips the entry quietly instead of failing to start it at
  // every log-in; a reinstall to the same place brings it back. A path that is not absolute would be
  // looked up in PATH instead, so it is left out.
  if (record.executable_path.starts_with('/')) {
    text += "TryExec=" + escape_key_file_string(record.executable_path) + "\n";
  }
  text += "Exec=" + escape_key_file_string(exec_line(record)) + "\n";
  text += "Icon=" + escape_key_file_string(icon_name) + "\n";
  return text;
}

bool desktop_entry_in_force(std::string_view file_text) {
  bool in_main_group = false;
  bool has_exec = false;
  bool hidden = false;
  bool autostart_enabled = true;
  while (!file_text.empty()) {
    const std::size_t end = file_text.find('\n');
    std::string_view line = file_text.substr(0, end);
    file_text.remove_prefix(end == std::string_view::npos ? file_text.size() : end + 1);

    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.rfind(']');
      in_main_group = close != std::string_view::npos && line.substr(1, close - 1) == kMainGroup;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!in_main_group || equals == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, equals));
    const std::string_view value = line.substr(equals + 1);
    // Later lines win, as in any key-file reader.
    if (key == "Exec") {
      has_exec = true;
    } else if (key == "Hidden") {
      hidden = parse_boolean(value).value_or(false);
    } else if (key == "X-GNOME-Autostart-enabled") {
      autostart_enabled = parse_boolean(value).value_or(true);
    }
  }
  return has_exec && !hidden && autostart_enabled;
}

}  // namespace qv::desktop
