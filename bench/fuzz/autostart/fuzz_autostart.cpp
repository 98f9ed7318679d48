// libFuzzer target for the log-in entry encoders: what is written must read back as exactly the
// record it was written from.
//
// - The desktop entry is read the way a session does: GLib's key-file reader gives the values, field
//   codes are expanded ("%%" is the only one the encoder may produce) and GLib's shell-word splitter
//   gives the argument vector; TryExec gives the path unchanged. The entry must also count as in force.
// - The Windows start command line has no reader in the product (the system and the program's own
//   start-up parse it), so a small decoder here follows the documented rules: the program name runs
//   to the next quote, the arguments are split at blanks. It covers the records the encoder is meant
//   for: a path without quotes (Windows forbids them in names) and arguments that are fixed flags
//   (no blanks, no quotes).
// - Anything read from disk (the entry's text, the approval bytes) is judged without crashing.
//
// Input layout: one byte picks the part (0: desktop entry, 1: command line, 2 and 3: readers); for
// the encoders the rest is split at NUL bytes into name, icon, path and arguments.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glib.h>

#include "desktop/autostart_desktop_entry.hpp"
#include "desktop/autostart_values.hpp"

namespace {

using qv::desktop::AutostartRecord;

[[noreturn]] void report(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s\n  %.*s\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

std::vector<std::string> split_at_nul(std::string_view rest) {
  std::vector<std::string> fields;
  while (true) {
    const std::size_t end = rest.find('\0');
    fields.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) return fields;
    rest.remove_prefix(end + 1);
  }
}

struct KeyFileFree {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

std::optional<std::string> key_file_string(GKeyFile* file, const char* key) {
  GError* error = nullptr;
  gchar* value = g_key_file_get_string(file, "Desktop Entry", key, &error);
  if (value == nullptr) {
    g_clear_error(&error);
    return std::nullopt;
  }
  std::string out(value);
  g_free(value);
  return out;
}

// Field codes as a launcher expands them; the encoder must leave only "%%".
std::string expand_field_codes(std::string_view exec, std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] != '%') {
      out += exec[i];
      continue;
    }
    if (i + 1 >= exec.size() || exec[i + 1] != '%') report("a field code other than %% in Exec", text);
    out += '%';
    ++i;
  }
  return out;
}

void check_desktop_entry(const AutostartRecord& record, const std::string& icon) {
  const std::string text = qv::desktop::desktop_entry_text(record, icon);
  std::unique_ptr<GKeyFile, KeyFileFree> file(g_key_file_new());
  GError* error = nullptr;
  if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, &error)) {
    const std::string message = error->message;
    g_clear_error(&error);
    report("the entry does not load as a key file", message + "\n  " + text);
  }
  if (key_file_string(file.get(), "Type") != "Application") report("Type reads back wrong", text);
  if (key_file_string(file.get(), "Name") != record.entry_name) report("Name reads back wrong", text);
  if (key_file_string(file.get(), "Icon") != icon) report("Icon reads back wrong", text);
  // The session looks for the file TryExec names; only an absolute path is written.
  const auto try_exec = key_file_string(file.get(), "TryExec");
  if (record.executable_path.starts_with('/') ? try_exec != record.executable_path : try_exec.has_value()) {
    report("TryExec reads back wrong", text);
  }
  const auto exec = key_file_string(file.get(), "Exec");
  if (!exec) report("Exec does not read back", text);

  const std::string command = expand_field_codes(*exec, text);
  gint argc = 0;
  gchar** argv = nullptr;
  if (!g_shell_parse_argv(command.c_str(), &argc, &argv, &error)) {
    const std::string message = error->message;
    g_clear_error(&error);
    report("Exec does not split into words", message + "\n  " + text);
  }
  std::vector<std::string> words(argv, argv + argc);
  g_strfreev(argv);
  std::vector<std::string> expected{record.executable_path};
  expected.insert(expected.end(), record.arguments.begin(), record.arguments.end());
  if (words != expected) report("Exec splits into other words than written", text);

  if (!qv::desktop::desktop_entry_in_force(text)) report("the written entry is not in force", text);
}

// The start command line as the documented rules read it, for arguments without quotes.
std::optional<std::vector<std::string>> decode_start_command_line(std::string_view line) {
  if (!line.starts_with('"')) return std::nullopt;
  const std::size_t close = line.find('"', 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::vector<std::string> words{std::string(line.substr(1, close - 1))};
  std::string_view rest = line.substr(close + 1);
  if (rest.find('"') != std::string_view::npos) report("a quote among the arguments", line);
  while (true) {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (rest.empty()) return words;
    const std::size_t end = rest.find_first_of(" \t");
    words.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
}

void check_start_command_line(const AutostartRecord& record) {
  if (record.executable_path.empty() || record.executable_path.find('"') != std::string::npos) return;
  for (const auto& argument : record.arguments) {
    if (argument.empty() || argument.find_first_of(" \t\"") != std::string::npos) return;
  }
  const std::string line = qv::desktop::start_command_line(record);
  const auto words = decode_start_command_line(line);
  if (!words) report("the command line does not start with the quoted path", line);
  std::vector<std::string> expected{record.executable_path};
  expected.insert(expected.end(), record.arguments.begin(), record.arguments.end());
  if (*words != expected) report("the command line reads back as other words", line);
}

void check_readers(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  volatile bool in_force = qv::desktop::desktop_entry_in_force(text);
  (void)in_force;

  // Exactly sized copies, so a read past either end is caught.
  const std::vector<std::uint8_t> value(bytes.begin(), bytes.end());
  const auto approval = qv::desktop::approval_from_value(value);
  if (value.size() < 8 && approval != qv::desktop::Approval::undetermined) report("fewer than 8 bytes judged", text);
  std::vector<std::uint8_t> switched_on = value;
  switched_on.insert(switched_on.end(), 8, 0);
  if (qv::desktop::approval_from_value(switched_on) != qv::desktop::Approval::approved) {
    report("a value ending in 8 zero bytes is not approved", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned part = data[0] & 3;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  if (part >= 2) {
    check_readers(rest);
    return 0;
  }

  // Paths arrive as UTF-8 (the record is built so), names and flags are UTF-8 text; no NUL anywhere.
  const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
  std::vector<std::string> fields = split_at_nul(text);
  for (const auto& field : fields) {
    if (!g_utf8_validate(field.data(), static_cast<gssize>(field.size()), nullptr)) return 0;
  }
  while (fields.size() < 3) fields.emplace_back();
  // A key-file value cannot begin with a form feed: the reader strips it and the format has no escape
  // for it. The program's names never do, and Exec begins with the path or a quote.
  if (fields[0].starts_with('\f') || fields[1].starts_with('\f')) return 0;
  AutostartRecord record{.entry_name = fields[0], .executable_path = fields[2],
                         .arguments = std::vector<std::string>(fields.begin() + 3, fields.end())};
  if (part == 0) {
    check_desktop_entry(record, fields[1]);
  } else {
    check_start_command_line(record);
  }
  return 0;
}
