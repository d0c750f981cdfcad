# What `cmake --install` puts under the prefix: the two programs, their manual
# pages, the bash completion of tessaly-cli, and for the desktop program its
# desktop entry, icons and AppStream metainfo. Everything goes into the one
# component "tessaly", which is all the package holds; the Python module
# (python/CMakeLists.txt) has the component "python", a package of its own.
include(GNUInstallDirs)

set(TESSALY_APP_ID io.github.tessaly.Tessaly)
set(_data ${PROJECT_SOURCE_DIR}/data)

# Manual pages are installed compressed, as Debian wants them (gzip -9n: no
# name or time stamp inside, so the package builds the same every time).
set(_man_pages tessaly-cli)
if(TARGET tessaly)
  list(APPEND _man_pages tessaly)
endif()
set(_man_outputs)
foreach(page IN LISTS _man_pages)
  set(_out ${PROJECT_BINARY_DIR}/man/${page}.1)
  add_custom_command(OUTPUT ${_out}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/man/${page}.1 ${_out}
    COMMAND gzip -9nf ${_out}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}.1
    VERBATIM)
  list(APPEND _man_outputs ${_out}.gz)
endforeach()
add_custom_target(tessaly_man ALL DEPENDS ${_man_outputs})
install(FILES ${_man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tessaly)

install(TARGETS tessaly-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tessaly)
install(FILES ${_data}/tessaly-cli.bash RENAME tessaly-cli
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT tessaly)

if(TARGET tessaly)
  install(TARGETS tessaly RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tessaly)
  install(FILES ${_data}/${TESSALY_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT tessaly)
  install(FILES ${_data}/${TESSALY_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT tessaly)
  install(DIRECTORY ${_data}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT tessaly
    FILES_MATCHING PATTERN "${TESSALY_APP_ID}.png")
  install(FILES ${_data}/icons/${TESSALY_APP_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT tessaly)
endif()

# The user's manual, Help -> Tessaly Manual: README.md's user sections as one
# HTML page, made at build time with Python's standard library.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_manual ${PROJECT_BINARY_DIR}/manual/manual.html)
# Ninja makes an output's folder itself; the Makefile generators do not.
add_custom_command(OUTPUT ${_manual}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/manual
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/manual.py ${PROJECT_SOURCE_DIR}/README.md ${_manual}
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/scripts/manual.py
  VERBATIM)
add_custom_target(tessaly_manual ALL DEPENDS ${_manual})
if(TARGET tessaly)
  install(FILES ${_manual} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessaly COMPONENT tessaly)
endif()
