# Runs one emulation-header check at test time (cmake -P, on the build machine):
#
#   MODE=package  the headers of one capture (SOURCE: a recording, or --live), each compiled with
#                 emu_check.cpp against the capture floor and run: the emulated package must equal
#                 its capture.
#   MODE=header   one header as it stands (HEADER), compiled with old_header_check.cpp and run.
#   MODE=corpus   the headers of every recording under FIXTURES, PER_UNIT machines to a translation
#                 unit, compiled with -fsyntax-only, JOBS compilers at a time.
#
# Lists (CXX_FLAGS, LINK_FLAGS, EMULATOR, CORE_LIBS) arrive joined with "|", since ";" does not
# survive add_test.
cmake_minimum_required(VERSION 3.25)

foreach(list CXX_FLAGS LINK_FLAGS EMULATOR CORE_LIBS)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

if(MODE STREQUAL "package")
  execute_process(COMMAND ${EMULATOR} "${GENERATOR}" package "${SOURCE}" case ${BRAND_HEX}
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE packages
                  ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "emu_generator failed (${rc}): ${packages}${err}")
  endif()
  string(REGEX MATCH "[0-9]+$" packages "${packages}")
  math(EXPR last "${packages} - 1")
  foreach(p RANGE ${last})
    execute_process(COMMAND "${CXX}" ${CXX_FLAGS} -Werror "-I${SOURCE_DIR}" "-DEMU_HEADER=\"${WORK_DIR}/case_${p}.h\""
                            "${SOURCE_DIR}/tests/emu_roundtrip/emu_check.cpp" ${CORE_LIBS} ${LINK_FLAGS}
                            -o "check_${p}${EXE_SUFFIX}"
                    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "the header of package ${p} does not compile:\n${out}")
    endif()
    execute_process(COMMAND ${EMULATOR} "./check_${p}${EXE_SUFFIX}" "case_${p}.expect"
                    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    message("package ${p}: ${out}")
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "package ${p} does not round-trip (${rc})")
    endif()
  endforeach()

elseif(MODE STREQUAL "header")
  execute_process(COMMAND "${CXX}" ${CXX_FLAGS} -Werror "-I${SOURCE_DIR}" "-DEMU_HEADER=\"${HEADER}\""
                          "${SOURCE_DIR}/tests/emu_roundtrip/old_header_check.cpp" ${CORE_LIBS} ${LINK_FLAGS}
                          -o "check${EXE_SUFFIX}"
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${HEADER} does not compile:\n${out}")
  endif()
  execute_process(COMMAND ${EMULATOR} "./check${EXE_SUFFIX}"
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message("${out}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${HEADER} does not replay (${rc})")
  endif()

elseif(MODE STREQUAL "corpus")
  if(NOT IS_DIRECTORY "${FIXTURES}")
    message("SKIPPED: no fixtures corpus at ${FIXTURES}")
    return()
  endif()
  execute_process(COMMAND ${EMULATOR} "${GENERATOR}" corpus "${FIXTURES}" "${WORK_DIR}" ${PER_UNIT}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE units ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "emu_generator failed (${rc}):\n${err}")
  endif()
  string(REGEX MATCHALL "unit_[0-9]+\\.cpp" units "${units}")
  list(LENGTH units count)
  message("${count} translation units")
  # The commands of one execute_process run at the same time (as a pipeline whose compilers read no
  # input), which is how a script runs JOBS compilers in parallel.
  set(failed "")
  while(units)
    set(commands "")
    set(batch "")
    foreach(i RANGE 1 ${JOBS})
      if(NOT units)
        break()
      endif()
      list(POP_FRONT units unit)
      list(APPEND batch ${unit})
      list(APPEND commands COMMAND "${CXX}" ${CXX_FLAGS} -Werror -fsyntax-only "-I${SOURCE_DIR}" "${unit}")
    endforeach()
    execute_process(${commands} WORKING_DIRECTORY "${WORK_DIR}" RESULTS_VARIABLE results
                    OUTPUT_VARIABLE out ERROR_VARIABLE out)
    foreach(unit result IN ZIP_LISTS batch results)
      if(NOT result EQUAL 0)
        list(APPEND failed ${unit})
      endif()
    endforeach()
    if(out)
      message("${out}")
    endif()
  endwhile()
  if(failed)
    message(FATAL_ERROR "headers that do not compile, in: ${failed}")
  endif()
  message("every header compiles")

else()
  message(FATAL_ERROR "MODE must be package, header or corpus")
endif()
