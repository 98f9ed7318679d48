# Runs in cpack before the package is made: the program must carry the marker of the package it ships in.
if(NOT CPACK_QV_BUNDLE_TYPE STREQUAL "DEB")
  message(FATAL_ERROR "This build carries the bundle marker '${CPACK_QV_BUNDLE_TYPE}', not DEB: configure it with -DQORVELAN_BUNDLE_TYPE=DEB")
endif()
