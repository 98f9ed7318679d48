# qv_embed_text(<target> <function> <file> [NAMESPACE <ns>] [HEADER <header>] [OUTPUT_NAME <name>]
#               [REPLACE <placeholder> <text>] [COPY_TO <path>])
# Compiles <file>'s text into <target> as
#   std::string_view <ns>::<function>();
# declared by you in a header (name it as HEADER and the generated file includes it, so the compiler
# checks the two agree). NAMESPACE defaults to qv::embedded; OUTPUT_NAME, the generated file's name
# (unique per folder), to embedded_<function>. REPLACE puts <text>, escaped for a JavaScript string
# literal, in place of <placeholder>. COPY_TO also writes the text as embedded to <path>, for tests
# that load it as the page does. Configure-time: editing <file> re-runs CMake, and the generated files
# only change when the text does.
function(qv_embed_text target function file)
  cmake_parse_arguments(PARSE_ARGV 3 ARG "" "NAMESPACE;HEADER;OUTPUT_NAME;COPY_TO" "REPLACE")
  if(NOT ARG_NAMESPACE)
    set(ARG_NAMESPACE "qv::embedded")
  endif()
  if(NOT ARG_OUTPUT_NAME)
    set(ARG_OUTPUT_NAME "embedded_${function}")
  endif()
  get_filename_component(_abs "${file}" ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_abs}")
  file(READ "${_abs}" _text)

  if(DEFINED ARG_REPLACE)
    list(LENGTH ARG_REPLACE _count)
    if(NOT _count EQUAL 2)
      message(FATAL_ERROR "qv_embed_text: REPLACE takes a placeholder and a text")
    endif()
    list(GET ARG_REPLACE 0 _placeholder)
    list(GET ARG_REPLACE 1 _value)
    string(REPLACE "\\" "\\\\" _value "${_value}")
    string(REPLACE "\"" "\\\"" _value "${_value}")
    string(REPLACE "'" "\\'" _value "${_value}")
    string(REPLACE "\n" "\\n" _value "${_value}")
    string(REPLACE "\r" "\\r" _value "${_value}")
    string(REPLACE "${_placeholder}" "${_value}" _text "${_text}")
  endif()

  string(FIND "${_text}" ")qvembed\"" _clash)
  if(NOT _clash EQUAL -1)
    message(FATAL_ERROR "${file} contains the raw-string delimiter used for embedding")
  endif()

  set(_include "")
  if(ARG_HEADER)
    set(_include "#include \"${ARG_HEADER}\"\n")
  endif()
  set(_source "// Generated from ${file}; do not edit.
${_include}#include <string_view>
namespace ${ARG_NAMESPACE} {
std::string_view ${function}() {
  static constexpr std::string_view text = R\"qvembed(${_text})qvembed\";
  return text;
}
}  // namespace ${ARG_NAMESPACE}
")
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/${ARG_OUTPUT_NAME}.cpp")
  file(CONFIGURE OUTPUT "${_out}" CONTENT "@_source@" @ONLY)
  target_sources(${target} PRIVATE "${_out}")
  if(ARG_COPY_TO)
    file(CONFIGURE OUTPUT "${ARG_COPY_TO}" CONTENT "@_text@" @ONLY)
  endif()
endfunction()
