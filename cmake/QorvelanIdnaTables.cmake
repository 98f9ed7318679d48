# The IDNA Unicode tables, generated at build time from Debian package data (python3-idna's UTS #46
# table, unicode-data). Shared by the product build and the fuzz build so both compile the same tables.
# The including project has found Python (cmake/QorvelanPython.cmake).

set(QV_UNICODE_DATA_DIR "/usr/share/unicode" CACHE PATH "Unicode Character Database (Debian unicode-data)")

# Adds the generating command for targets of the calling directory; sets <out_var> to the sources.
function(qv_generate_idna_tables out_var)
  execute_process(
    COMMAND "${Python3_EXECUTABLE}" -c "import idna.uts46data as m; print(m.__file__, end='')"
    OUTPUT_VARIABLE uts46_module
    RESULT_VARIABLE uts46_result)
  if(NOT uts46_result EQUAL 0)
    message(FATAL_ERROR "idna: ${Python3_EXECUTABLE} cannot import idna.uts46data (Debian package python3-idna)")
  endif()

  set(generator "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/gen_idna_tables.py")
  set(generated_dir "${CMAKE_CURRENT_BINARY_DIR}/generated")
  set(generated
    "${generated_dir}/idna_mapping_data.cpp"
    "${generated_dir}/idna_property_data.cpp"
    "${generated_dir}/idna_normalization_data.cpp")
  add_custom_command(
    OUTPUT ${generated}
    COMMAND Python3::Interpreter "${generator}" --unicode-dir "${QV_UNICODE_DATA_DIR}" --out-dir "${generated_dir}"
    DEPENDS
      "${generator}"
      "${uts46_module}"
      "${QV_UNICODE_DATA_DIR}/UnicodeData.txt"
      "${QV_UNICODE_DATA_DIR}/CompositionExclusions.txt"
      "${QV_UNICODE_DATA_DIR}/extracted/DerivedJoiningType.txt"
    COMMENT "Generating IDNA Unicode tables"
    VERBATIM)
  set(${out_var} ${generated} PARENT_SCOPE)
endfunction()
