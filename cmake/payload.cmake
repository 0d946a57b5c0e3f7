# Compiling a payload list into a program.
#
# vantorix_payload(<name> <list file> [<generated file>...]) makes an object library of the
# generated tables and bytes, after the generated files that the list names are made; vantorix_executable(<name> PAYLOAD <payload> SOURCES ... LIBRARIES ...) links one
# program against exactly one payload. Tests use both to carry just the entries they need.

if(CMAKE_CROSSCOMPILING)
  # The generator runs on the build machine: take it from a native build of this project.
  set(VANTORIX_HOST_TOOLS "" CACHE PATH "Folder of a native build's vantorix_payload_gen")
  add_executable(vantorix_payload_gen IMPORTED)
  set_target_properties(vantorix_payload_gen PROPERTIES IMPORTED_LOCATION ${VANTORIX_HOST_TOOLS}/vantorix_payload_gen)
endif()

function(vantorix_payload name list)
  get_filename_component(list ${list} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
  file(MAKE_DIRECTORY ${out})
  set(format "")
  if(WIN32)
    set(format --windows)
  endif()
  add_custom_command(
    OUTPUT ${out}/payload_tables.cpp ${out}/payload_blob.s
    COMMAND vantorix_payload_gen ${list} ${out} ${format}
    DEPENDS vantorix_payload_gen ${list} ${ARGN}
    DEPFILE ${out}/payload.d
    COMMENT "Embedding the payload of ${list}"
    VERBATIM)
  add_library(${name} OBJECT ${out}/payload_tables.cpp ${out}/payload_blob.s)
endfunction()

function(vantorix_executable name)
  cmake_parse_arguments(arg "" "PAYLOAD" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} ${arg_PAYLOAD})
endfunction()
