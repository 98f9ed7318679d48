# qv_embed_script(<output .cpp> <function> <script .js> [<placeholder> <text>]):
# writes a source file defining `std::string_view qv::shell::<function>()` that returns the script's
# text, with <placeholder> replaced by <text> escaped for a JavaScript string literal. Configure-time,
# so the output only changes when the script or the text does; editing the script re-runs CMake.
function(qv_embed_script output function script)
  file(READ "${script}" QV_SCRIPT_TEXT)
  if(ARGC GREATER 4)
    set(_value "${ARGV4}")
    string(REPLACE "\\" "\\\\" _value "${_value}")
    string(REPLACE "\"" "\\\"" _value "${_value}")
    string(REPLACE "'" "\\'" _value "${_value}")
    string(REPLACE "\n" "\\n" _value "${_value}")
    string(REPLACE "\r" "\\r" _value "${_value}")
    string(REPLACE "${ARGV3}" "${_value}" QV_SCRIPT_TEXT "${QV_SCRIPT_TEXT}")
  endif()
  string(FIND "${QV_SCRIPT_TEXT}" ")qvjs\"" _clash)
  if(NOT _clash EQUAL -1)
    message(FATAL_ERROR "${script} contains the raw-string delimiter )qvjs\"")
  endif()
  set(QV_SCRIPT_SOURCE "${script}")
  set(QV_SCRIPT_FUNCTION "${function}")
  get_filename_component(_template "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embedded_script.cpp.in" ABSOLUTE)
  configure_file("${_template}" "${output}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${script}")
  # The script as the page receives it, for the page tests.
  get_filename_component(_dir "${output}" DIRECTORY)
  get_filename_component(_name "${output}" NAME_WE)
  file(CONFIGURE OUTPUT "${_dir}/${_name}.js" CONTENT "@QV_SCRIPT_TEXT@" @ONLY)
endfunction()
