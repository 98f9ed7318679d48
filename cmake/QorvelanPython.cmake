# The one Python every build step and test harness runs: Debian's, whose packages they import
# (python3-idna for the IDNA tables, python3-pefile for the Windows resource test). A user-installed
# Python earlier on PATH lacks them, so the interpreter is named instead of searched for.
set(Python3_EXECUTABLE "/usr/bin/python3" CACHE FILEPATH "Debian's Python 3 (build steps and test harnesses)")
find_package(Python3 REQUIRED COMPONENTS Interpreter)
