# qv_embed_text(<target> <function> <file>): compiles <file>'s text into <target> as
#   std::string_view <function>();   (declare it yourself in a header, in namespace qv::embedded)
# Re-runs when the file changes (configure dependency).
function(qv_embed_text target function file)
  get_filename_component(_abs "${file}" ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_abs}")
  file(READ "${_abs}" _content)
  string(FIND "${_content}" ")qvembed\"" _clash)
  if(NOT _clash EQUAL -1)
    message(FATAL_ERROR "${file} contains the raw-string delimiter used for embedding")
  endif()
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/embedded_${function}.cpp")
  file(CONFIGURE OUTPUT "${_out}" CONTENT
"// Generated from ${file}; do not edit.
#include <string_view>
namespace qv::embedded {
std::string_view ${function}() {
  static constexpr std::string_view text = R\"qvembed(\${_content})qvembed\";
  return text;
}
}  // namespace qv::embedded
")
  target_sources(${target} PRIVATE "${_out}")
endfunction()
