# The layer check itself: on a small tree it finds exactly the includes that run up or sideways or
# into a backend from outside it, and nothing else. cmake -DQV_SOURCE_DIR=<project> -P layers_test.cmake
include("${QV_SOURCE_DIR}/cmake/QorvelanLayers.cmake")
qv_layer_violations(_found "${CMAKE_CURRENT_LIST_DIR}/fixture")
list(SORT _found)
set(_expected
  "base/up.cpp (base) includes shell/startup.hpp (shell)"
  "desktop/posix/mixed.cpp (desktop/posix) includes desktop/win32/reg_key.hpp (desktop/win32)"
  "framework/gtk/gtk_sideways.cpp (framework/gtk) includes framework/win32/web_view.hpp (framework/win32)"
  "framework/window/up_one.hpp (framework/window) includes framework/rules/page_retry.hpp (framework/rules)"
  "shell/top.cpp (shell) includes framework/gtk/gtk_loop.hpp (framework/gtk)")
if(NOT _found STREQUAL _expected)
  list(JOIN _found "\n  " _got)
  list(JOIN _expected "\n  " _want)
  message(FATAL_ERROR "the layer check found:\n  ${_got}\nexpected:\n  ${_want}")
endif()
