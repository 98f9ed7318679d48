#include "shell/greet.hpp"

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "framework/commands/command_args.hpp"

namespace qv::shell {

namespace {

constexpr std::string_view kCommand = "greet";
constexpr std::string_view kKey = "name";
constexpr std::string_view kClosingSentence = "Greetings from the Qorvelan desktop program!";

// Shortest text that reads back as `value`, in plain decimal (never exponent form) and with at least
// one fractional digit, as the error text shows floating-point values ("1.5", "100.0", "0.0000001").
std::string plain_decimal(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (error != std::errc{}) return "NaN";
  const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = scientific.find('e');
  std::string_view mantissa = scientific.substr(0, e);
  const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());

  std::string text;
  if (mantissa.front() == '-') {
    text.push_back('-');
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  // digits d0 d1 d2 ... stand for d0.d1d2... * 10^exponent.
  const long point = 1L + exponent;  // digits before the decimal point
  if (point <= 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-point), '0');
    text += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    text += digits;
    text.append(static_cast<std::size_t>(point) - digits.size(), '0');
    text += ".0";
  } else {
    text += digits.substr(0, static_cast<std::size_t>(point));
    text += '.';
    text += digits.substr(static_cast<std::size_t>(point));
  }
  return text;
}

// What the value was, as the error text names it: its JSON kind, with the value for numbers and booleans.
std::string describe_unexpected(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null: return "null";
    case Type::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Type::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Type::number_integer: {
      const std::int64_t number = value.get<std::int64_t>();
      // Only "-0" yields a signed zero here, and it reads as the floating-point value -0.0.
      if (number == 0) return "floating point `-0.0`";
      return "integer `" + std::to_string(number) + "`";
    }
    case Type::number_float: return "floating point `" + plain_decimal(value.get<double>()) + "`";
    case Type::string: return "string " + value.dump();
    case Type::object: return "map";
    case Type::array: return "sequence";
    case Type::binary: return "byte array";
    case Type::discarded: break;
  }
  return "unknown value";
}

}  // namespace

tl::expected<std::string, std::string> greet(const framework::CallPayload& arguments) {
  const auto* json = std::get_if<nlohmann::json>(&arguments);
  if (json == nullptr) {
    return tl::unexpected(framework::bytes_payload_for_key(kCommand, kKey));
  }
  // Arguments that are not an object carry no key at all; other members are ignored.
  const auto member = json->find(kKey);
  if (!json->is_object() || member == json->end()) {
    return tl::unexpected(framework::missing_key(kCommand, kKey));
  }
  if (!member->is_string()) {
    return tl::unexpected(framework::invalid_args(
        kCommand, kKey, "invalid type: " + describe_unexpected(*member) + ", expected a borrowed string"));
  }
  return "Hello, " + member->get_ref<const std::string&>() + "! " + std::string(kClosingSentence);
}

std::optional<framework::CallAnswer> handle_own_command(const framework::CommandRequest& request) {
  if (request.name != kCommand) return std::nullopt;
  auto reply = greet(request.payload);
  if (!reply) return framework::CallAnswer::failure(std::move(reply.error()));
  return framework::CallAnswer::success(std::move(*reply));
}

}  // namespace qv::shell
