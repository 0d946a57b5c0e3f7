# What a Windows program of ours carries besides its code: manifest, icon, version information.

enable_language(RC)

function(vantorix_windows_resources target description)
  set(VANTORIX_MANIFEST ${CMAKE_SOURCE_DIR}/platform/windows/vantorix.manifest)
  set(VANTORIX_ICON ${CMAKE_SOURCE_DIR}/addon/pictures/app_icon.ico)
  set(VANTORIX_DESCRIPTION ${description})
  set(VANTORIX_FILE ${target}.exe)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/platform/windows/vantorix.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${VANTORIX_MANIFEST};${VANTORIX_ICON}")
endfunction()
