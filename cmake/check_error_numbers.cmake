# Checks that every throw site names its error: no Error(...) or Fail(...)
# whose number is written as a literal, and no literal number compared with
# an Error's number, in the project's sources (tests may use literals: they
# state what a caller receives). The names live in include/dbupdate/error_numbers.h.
# Run as: cmake -DROOT=<source tree> -P check_error_numbers.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not set")
endif()

set(literal_site "(Error|Fail)\\([ \t]*[0-9]+[ \t]*[,)]|number\\(\\)[ \t]*[!=]=[ \t]*[0-9]|case[ \t]+[0-9][0-9][0-9][0-9]:")
set(violations 0)
foreach(top common messages dao engine control capi cli qt)
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${top}/*.h ${ROOT}/${top}/*.cc)
  foreach(file IN LISTS files)
    if(file MATCHES "_test\\.cc$")
      continue()
    endif()
    file(STRINGS ${ROOT}/${file} lines REGEX "${literal_site}")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      if(line MATCHES "^//")
        continue()
      endif()
      message("${file}: ${line}")
      math(EXPR violations "${violations} + 1")
    endforeach()
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} error number(s) written as literals")
endif()
message("every error number is named")
