if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)  # run as a script (or by one), the project's policies are not set
endif()

# The layers of host/src, lowest first. A file may include files of its own room and of rooms of a lower
# rank; never a room of its own rank (the two backends never see each other) or of a higher one, nor a
# private room of another. A room is
# the longest prefix below that a path starts with. Checked at every build (qv_layer_check), so the
# layering rests on the build, not on discipline alone.
set(QV_LAYERS
  "base=1"
  "url=2"
  "definition=3"
  # framework/: the platform seam without windows, the front door's scheme addresses, the page bridge,
  # the page commands, the application, the windows, the rules over them, the two backends.
  "framework/platform=4" "framework/single_instance=4"
  "framework/scheme=5"
  "framework/bridge=6"
  "framework/commands=7"
  "framework/app=8"
  "framework/window=9"
  "framework/rules=10"
  "framework/gtk=11" "framework/win32=11"
  "desktop=12" "desktop/posix=13" "desktop/win32=13"
  "shell=14"
  "main.cpp=15")
# Rooms only their own files include: the backends' engine code is reached through the seam alone.
set(QV_PRIVATE_ROOMS "framework/gtk" "framework/win32")

# qv_layer_violations(out root): the lines "file includes header" of every include under `root` that
# runs against the layers (empty: none).
function(qv_layer_violations out root)
  get_filename_component(root "${root}" ABSOLUTE)
  file(GLOB_RECURSE _files RELATIVE "${root}" "${root}/*.cpp" "${root}/*.hpp" "${root}/*.h" "${root}/*.in")
  set(_violations "")
  foreach(_file IN LISTS _files)
    _qv_room_of("${_file}" _room _rank)
    if(_rank STREQUAL "")
      continue()
    endif()
    file(STRINGS "${root}/${_file}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(_line IN LISTS _includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" _header "${_line}")
      _qv_room_of("${_header}" _header_room _header_rank)
      if(_header_rank STREQUAL "" OR _header_room STREQUAL _room)
        continue()
      endif()
      if(NOT _header_rank LESS _rank OR _header_room IN_LIST QV_PRIVATE_ROOMS)
        list(APPEND _violations "${_file} (${_room}) includes ${_header} (${_header_room})")
      endif()
    endforeach()
  endforeach()
  set(${out} "${_violations}" PARENT_SCOPE)
endfunction()

function(_qv_room_of path out_room out_rank)
  set(_best "")
  set(_best_rank "")
  foreach(_entry IN LISTS QV_LAYERS)
    string(REPLACE "=" ";" _pair "${_entry}")
    list(GET _pair 0 _prefix)
    list(GET _pair 1 _rank)
    string(LENGTH "${_prefix}" _length)
    string(LENGTH "${_best}" _best_length)
    string(SUBSTRING "${path}" 0 ${_length} _start)
    if(_start STREQUAL _prefix AND _length GREATER _best_length)
      string(SUBSTRING "${path}" ${_length} 1 _next)
      # A whole name: "framework/app" matches app.cpp and app.hpp but not a file named "apple".
      if(_next STREQUAL "" OR _next STREQUAL "/" OR _next STREQUAL "." OR _next STREQUAL "_")
        set(_best "${_prefix}")
        set(_best_rank "${_rank}")
      endif()
    endif()
  endforeach()
  set(${out_room} "${_best}" PARENT_SCOPE)
  set(${out_rank} "${_best_rank}" PARENT_SCOPE)
endfunction()

# As a script (cmake -DQV_ROOT=<dir> [-DQV_STAMP=<file>] -P QorvelanLayers.cmake): fails on any violation.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  qv_layer_violations(_found "${QV_ROOT}")
  if(_found)
    list(JOIN _found "\n  " _text)
    message(FATAL_ERROR "includes that run up against the layers of ${QV_ROOT} (cmake/QorvelanLayers.cmake):\n  ${_text}")
  endif()
  if(QV_STAMP)
    file(TOUCH "${QV_STAMP}")
  endif()
endif()
