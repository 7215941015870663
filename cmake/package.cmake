# The install rules and the package made from them: on Linux, `cmake --install` puts the program, its
# manual pages (English, and Japanese under man/ja), its bash and zsh completion and the JSON schemas
# in a prefix, and `cpack -G DEB` makes a Debian package of the same files; on Windows, a ZIP.
if(NOT WIN32)
  include(GNUInstallDirs)
  install(TARGETS leafscope RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/man/leafscope.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_SOURCE_DIR}/man/ja/leafscope.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)
  install(FILES ${CMAKE_SOURCE_DIR}/completions/leafscope.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME leafscope)
  # Debian's zsh looks for packaged completions here (site-functions is for the administrator's own).
  set(LEAFSCOPE_ZSH_COMPLETIONS ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions CACHE STRING
      "Where the zsh completion goes, relative to the prefix")
  install(FILES ${CMAKE_SOURCE_DIR}/completions/_leafscope DESTINATION ${LEAFSCOPE_ZSH_COMPLETIONS})
  file(GLOB leafscope_schemas CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.schema.json)
  install(FILES ${leafscope_schemas} DESTINATION ${CMAKE_INSTALL_DATADIR}/leafscope)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME leafscope)
  set(CPACK_PACKAGE_VENDOR Leafscope)
  set(CPACK_PACKAGE_CONTACT "Leafscope developers")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CPUID on every processor: report, summary, emulation headers, comparison")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # The program is linked statically: it depends on no other package.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
  set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
  include(CPack)
  return()
endif()

# `cmake --build build/windows --target package`: a ZIP for a Windows user with both programs
# (stripped), the README and the licences of the run-time code linked into them.
install(TARGETS leafscope leafscope-mbcs RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)
# The programs are linked statically: GCC's run-time libraries (GPL with the run-time library
# exception) and the mingw-w64 run time travel inside them, so their terms travel beside them.
install(FILES /usr/share/doc/gcc-mingw-w64-base/copyright DESTINATION licences RENAME gcc-runtime.txt)
install(FILES /usr/share/doc/mingw-w64-x86-64-dev/copyright DESTINATION licences RENAME mingw-w64-runtime.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_NAME leafscope)
set(CPACK_PACKAGE_VENDOR Leafscope)
set(CPACK_PACKAGE_FILE_NAME leafscope-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
