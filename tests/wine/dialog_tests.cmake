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

# Under a display, at 96, 144 and 192 DPI. Wine has one DPI for the whole display, which its prefix
# keeps: the tests at 96 DPI run in the display prefix and hold its lock (see CMakeLists.txt), those
# at the other DPIs each in a prefix of their own, under a lock of their own. The pictures land in
# pictures/: main_dialog.png of the wide build, main_dialog_mbcs.png of the multibyte build, each
# large machine at the start and scrolled to the end, and the same with _144dpi and _192dpi.
foreach(dpi IN ITEMS 144 192)
  set(env_${dpi} ${wine_common_env} WINEPREFIX=${CMAKE_CURRENT_BINARY_DIR}/wineprefix-display-${dpi}dpi)
  add_test(NAME wine_display_${dpi}dpi_prefix COMMAND bash -c "[ -f \"$WINEPREFIX/system.reg\" ] || wineboot --init")
  set_tests_properties(wine_display_${dpi}dpi_prefix PROPERTIES
    ENVIRONMENT "${env_${dpi}}" FIXTURES_SETUP wine_display_${dpi}dpi_prefix RESOURCE_LOCK wine_display_${dpi}dpi)
endforeach()
set(env_96 ${wine_display_env})
set(english_tests "Display.*:DialogTemplates.*:SummaryInSight.*:LiveDialog.EveryLabelAndButtonShowsItsWholeText:LiveDialog.RegisterDialogShowsEveryCellWhole:LiveDialog.RegisterDialogListsTheChosenKind:LiveDialog.ResizedAndMaximisedKeepEveryControlInSight")
foreach(build IN ITEMS wide mbcs)
  foreach(dpi IN ITEMS 96 144 192)
    if(dpi EQUAL 96)
      set(prefix wine_display_prefix)
      set(lock wine_display)
    else()
      set(prefix wine_display_${dpi}dpi_prefix)
      set(lock wine_display_${dpi}dpi)
    endif()
    add_test(NAME dialog_${build}_${dpi}dpi
      COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/dialog_test.sh $<TARGET_FILE:dialog_test_${build}>
              ${CMAKE_CURRENT_BINARY_DIR}/dialog_${build}_${dpi}dpi ${CMAKE_CURRENT_BINARY_DIR}/pictures ${dpi})
    set_tests_properties(dialog_${build}_${dpi}dpi PROPERTIES
      ENVIRONMENT "${env_${dpi}}" FIXTURES_REQUIRED ${prefix} RESOURCE_LOCK ${lock} TIMEOUT 600)
    # The same build and DPI in English: the English templates, and every text whole in them. The
    # wide build reads them in the C locale, as an English system shows them (the system's dialog font
    # is then Wine's Tahoma); the multibyte build needs code page 932, as on a Japanese system.
    if(build STREQUAL "wide")
      set(english_locale "LEAFSCOPE_LOCALE=C.UTF-8;")
    else()
      set(english_locale "")
    endif()
    add_test(NAME dialog_${build}_${dpi}dpi_en
      COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/dialog_test.sh $<TARGET_FILE:dialog_test_${build}>
              ${CMAKE_CURRENT_BINARY_DIR}/dialog_${build}_${dpi}dpi_en ${CMAKE_CURRENT_BINARY_DIR}/pictures ${dpi})
    set_tests_properties(dialog_${build}_${dpi}dpi_en PROPERTIES
      ENVIRONMENT "${env_${dpi}};${english_locale}LEAFSCOPE_LANG=en;GTEST_FILTER=${english_tests}"
      FIXTURES_REQUIRED ${prefix} RESOURCE_LOCK ${lock} TIMEOUT 600)
  endforeach()
endforeach()

# The wide build in the C locale, in Japanese as --lang ja asks, where Wine has no Japanese font behind
# the template's face: the dialogs choose an installed font that has their glyphs, and the tests that
# check the glyphs and the drawing hold there too.
add_test(NAME dialog_wide_c_locale
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/dialog_test.sh $<TARGET_FILE:dialog_test_wide>
          ${CMAKE_CURRENT_BINARY_DIR}/dialog_wide_c_locale ${CMAKE_CURRENT_BINARY_DIR}/pictures/c_locale 96)
set_tests_properties(dialog_wide_c_locale PROPERTIES
  ENVIRONMENT "${env_96};LEAFSCOPE_LOCALE=C;LEAFSCOPE_LANG=ja;GTEST_FILTER=LiveDialog.EveryLabelAndButtonShowsItsWholeText:LiveDialog.SummaryListShowsTheSummaryModel:LiveDialog.DrawingOnTheScreenFollowsTheLayout:LiveDialog.FeatureViewListsAndFilters:LiveDialog.RegisterDialogListsTheChosenSocket"
  FIXTURES_REQUIRED wine_display_prefix FIXTURES_SETUP wide_button_ink RESOURCE_LOCK wine_display TIMEOUT 600)
set_tests_properties(dialog_wide_96dpi PROPERTIES FIXTURES_SETUP wide_button_ink)
# The buttons' Japanese texts drawn in the C locale pixel for pixel as in the Japanese locale: the font
# the dialogs fall back to draws as the template's face does where it stands.
add_test(NAME dialog_wide_c_locale_ink
  COMMAND cmp ${CMAKE_CURRENT_BINARY_DIR}/dialog_wide_96dpi/button_ink.txt
              ${CMAKE_CURRENT_BINARY_DIR}/dialog_wide_c_locale/button_ink.txt)
set_tests_properties(dialog_wide_c_locale_ink PROPERTIES FIXTURES_REQUIRED wide_button_ink)
