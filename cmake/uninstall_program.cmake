# The uninstall program that the Windows installer and command line carry: built first, signed
# when a certificate is given, then embedded with the assembler's .incbin.

set(VANTORIX_SIGN_CERTIFICATE "" CACHE FILEPATH "PKCS#12 certificate that signs the uninstall program before it is embedded")
set(VANTORIX_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File that holds the certificate's password; empty for none")

function(vantorix_embed_uninstall)
  set(carried ${CMAKE_BINARY_DIR}/carried_uninstall/uninstall.exe)
  set(sign "")
  if(VANTORIX_SIGN_CERTIFICATE)
    set(sign COMMAND ${CMAKE_SOURCE_DIR}/scripts/sign ${VANTORIX_SIGN_CERTIFICATE} ${VANTORIX_SIGN_PASSWORD_FILE}
             ${carried})
  endif()
  add_custom_command(OUTPUT ${carried}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vantorix_uninstall> ${carried}
    ${sign}
    DEPENDS vantorix_uninstall ${VANTORIX_SIGN_CERTIFICATE}
    COMMENT "The uninstall program the installer carries"
    VERBATIM)
  set(blob ${CMAKE_BINARY_DIR}/carried_uninstall/uninstall_blob.s)
  file(WRITE ${blob} "\t.section .rdata,\"dr\"\n\t.globl vantorix_uninstall_start\n\t.globl vantorix_uninstall_end\n"
                     "vantorix_uninstall_start:\n\t.incbin \"${carried}\"\nvantorix_uninstall_end:\n")
  set_source_files_properties(${blob} PROPERTIES OBJECT_DEPENDS ${carried})
  add_custom_target(vantorix_carried_uninstall DEPENDS ${carried})
  add_library(vantorix_embedded_uninstall OBJECT ${CMAKE_SOURCE_DIR}/ui/embedded_uninstall.cpp ${blob})
  add_dependencies(vantorix_embedded_uninstall vantorix_carried_uninstall)
  foreach(program ${ARGN})
    target_link_libraries(${program} PRIVATE vantorix_embedded_uninstall)
  endforeach()
endfunction()
