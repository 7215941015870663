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
