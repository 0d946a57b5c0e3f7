# The libraries the installer is built on: FLTK 1.3, libpng, libzip and zlib.
# Each becomes one target (vantorix_dep::fltk, ::png, ::zip) so that the Windows cross build
# can bring its own static builds under the same names.

if(VANTORIX_WINDOWS_DEPS)
  include(${VANTORIX_WINDOWS_DEPS}/vantorix-deps.cmake)
  if(VANTORIX_TESTS)
    # No GoogleTest for MinGW comes packaged; build Debian's sources of it for the target.
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
  return()
endif()

find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
# libzip's own package config insists on its command-line tools, which the library does not need.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

# Debian's FLTK package config is not usable from other projects; fltk-config is.
find_program(FLTK_CONFIG fltk-config REQUIRED)
execute_process(COMMAND ${FLTK_CONFIG} --version OUTPUT_VARIABLE FLTK_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT FLTK_VERSION VERSION_GREATER_EQUAL 1.3 OR NOT FLTK_VERSION VERSION_LESS 1.4)
  message(FATAL_ERROR "FLTK 1.3 is needed; ${FLTK_CONFIG} reports ${FLTK_VERSION}")
endif()
execute_process(COMMAND ${FLTK_CONFIG} --includedir OUTPUT_VARIABLE FLTK_INCLUDE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${FLTK_CONFIG} --ldflags OUTPUT_VARIABLE FLTK_LDFLAGS OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(FLTK_LDFLAGS UNIX_COMMAND "${FLTK_LDFLAGS}")

add_library(vantorix_dep::fltk INTERFACE IMPORTED)
target_include_directories(vantorix_dep::fltk SYSTEM INTERFACE ${FLTK_INCLUDE_DIR})
target_link_libraries(vantorix_dep::fltk INTERFACE ${FLTK_LDFLAGS})

add_library(vantorix_dep::png INTERFACE IMPORTED)
target_link_libraries(vantorix_dep::png INTERFACE PNG::PNG)

add_library(vantorix_dep::zip INTERFACE IMPORTED)
target_link_libraries(vantorix_dep::zip INTERFACE PkgConfig::LIBZIP ZLIB::ZLIB)
