# Runs at install time: writes the software-centre description with this source's release date, the
# date of its last commit (so repeated builds of one commit give the same file; today without git).
# Set by the caller: QV_SOURCE_DIR, QV_TEMPLATE, QV_OUTPUT, VERSION, HOMEPAGE.
execute_process(COMMAND git -C "${QV_SOURCE_DIR}" log -1 --format=%cs
  OUTPUT_VARIABLE RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _git ERROR_QUIET)
if(NOT _git EQUAL 0 OR RELEASE_DATE STREQUAL "")
  string(TIMESTAMP RELEASE_DATE "%Y-%m-%d" UTC)
endif()
configure_file("${QV_TEMPLATE}" "${QV_OUTPUT}" @ONLY)
