#pragma once
// The texts a page gets when a command's arguments are wrong, in the wording every command uses.

#include <string>
#include <string_view>

namespace qv::framework {

// "invalid args `<key>` for command `<command>`: <problem>"
[[nodiscard]] inline std::string invalid_args(std::string_view command, std::string_view key,
                                              std::string_view problem) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(problem);
  return text;
}

// The argument object lacks `key`.
[[nodiscard]] inline std::string missing_key(std::string_view command, std::string_view key) {
  std::string problem = "command ";
  problem.append(command).append(" missing required key ").append(key);
  return invalid_args(command, key, problem);
}

// Raw bytes came where named arguments were expected.
[[nodiscard]] inline std::string bytes_payload_for_key(std::string_view command, std::string_view key) {
  std::string problem = "command ";
  problem.append(command).append(" expected a value for key ").append(key).append(
      " but the IPC call used a bytes payload");
  return invalid_args(command, key, problem);
}

}  // namespace qv::framework
