/*
 * Builds the call that takes the place of an undecodable one and the refusal texts it can carry,
 * with limits written from the same constants the decoders test against.
 */
#include "framework/bridge/limits.hpp"

#include <string_view>
#include <utility>

namespace qv::framework {

namespace {

// The JSON kind, as a refusal names it.
std::string_view json_kind(const nlohmann::json& value) {
  // Without a default label, a compiler that checks enum switches can report a kind the library
  // adds.
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a boolean";
    // The parser stores -5, 5 and 0.5 as three different kinds, but the page is told one name.
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return "a number";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded: break;
  }
  return "not a JSON value";
}

}  // namespace

PageCall refused_call(std::string key, std::string refusal) {
  // The command stays empty and the payload a null JSON value, so whoever takes the call must look
  // at refusal before either.
  PageCall call;
  call.key = std::move(key);
  call.refusal = std::move(refusal);
  return call;
}

std::string no_command_refusal() { return "the call names no command"; }

std::string command_name_too_long_refusal() {
  return "the command name is longer than " + std::to_string(kMaxCommandName) + " bytes";
}

std::string arguments_too_long_refusal() {
  return "the call's arguments exceed " + std::to_string(kMaxBridgeBody) + " bytes";
}

std::string arguments_not_object_refusal(const nlohmann::json& arguments) {
  // Commands take their arguments by name; a list of values goes as bytes.
  return "the call's arguments must be a JSON object, not " + std::string(json_kind(arguments));
}

}  // namespace qv::framework
