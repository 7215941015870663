# The dialogs of both builds under Wine on a headless X server (ui/win32): templates, controls read
# back against the view models, keys, repainting, and a photograph of the drawing.
foreach(build IN ITEMS wide mbcs)
  add_executable(dialog_test_${build} ${CMAKE_CURRENT_LIST_DIR}/dialog_test.cpp)
  target_link_libraries(dialog_test_${build} PRIVATE
    leafscope_ui_${build} leafscope_app leafscope_platform GTest::gtest_main comctl32 gdi32 user32 ntdll)
  target_compile_definitions(dialog_test_${build} PRIVATE
    STRICT WIN32_LEAN_AND_MEAN NOMINMAX LEAFSCOPE_TESTDATA="${CMAKE_SOURCE_DIR}/tests/data")
endforeach()
target_compile_definitions(dialog_test_wide PRIVATE UNICODE _UNICODE)
target_compile_definitions(dialog_test_mbcs PRIVATE _MBCS)

# Under a display, so in the display prefix and holding its lock (see CMakeLists.txt). The pictures
# land in pictures/: main_dialog.png of the wide build, main_dialog_mbcs.png of the multibyte build,
# and each large machine at the start and scrolled to the end.
foreach(build IN ITEMS wide mbcs)
  add_test(NAME dialog_${build}
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/dialog_test.sh $<TARGET_FILE:dialog_test_${build}>
            ${CMAKE_CURRENT_BINARY_DIR}/dialog_${build} ${CMAKE_CURRENT_BINARY_DIR}/pictures)
  set_tests_properties(dialog_${build} PROPERTIES
    ENVIRONMENT "${wine_display_env}" FIXTURES_REQUIRED wine_display_prefix RESOURCE_LOCK wine_display
    TIMEOUT 600)
endforeach()
