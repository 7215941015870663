# Runs one emulation-header check at test time (cmake -P, on the build machine):
#
#   MODE=package  the headers of one capture (SOURCE: a recording, or --live), each compiled with
#                 emu_check.cpp against the capture floor and run: the emulated package must equal
#                 its capture.
#   MODE=program  the one header that the program itself (PROGRAM, with PROGRAM_ARGS) writes for a
#                 recording of one package (SOURCE), compiled as it stands, without any conversion,
#                 with emu_check.cpp and run against the capture; CLANG, when set, compiles it too.
#   MODE=baseline the header that the program (PROGRAM) writes for the baseline of INPUTS, compiled
#                 and run against the capture of the baseline's OUT.raw, as MODE=program does.
#   MODE=header   one header as it stands (HEADER), compiled with old_header_check.cpp and run.
#   MODE=corpus   the headers of every recording under FIXTURES, PER_UNIT machines to a translation
#                 unit, compiled with -fsyntax-only, JOBS compilers at a time.
#
# Lists (CXX_FLAGS, LINK_FLAGS, EMULATOR, CORE_LIBS, PROGRAM_ARGS, INPUTS) arrive joined with "|", since ";"
# does not survive add_test.
cmake_minimum_required(VERSION 3.25)

foreach(list CXX_FLAGS LINK_FLAGS EMULATOR CORE_LIBS PROGRAM_ARGS INPUTS)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# The captures of SOURCE as emu_generator records them (case_P.h and case_P.expect); the number of
# packages in `packages`.
function(generate)
  execute_process(COMMAND ${EMULATOR} "${GENERATOR}" package "${SOURCE}" case ${BRAND_HEX}
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "emu_generator failed (${rc}): ${out}${err}")
  endif()
  string(REGEX MATCH "[0-9]+$" out "${out}")
  set(packages ${out} PARENT_SCOPE)
endfunction()

# Builds `header` into a program with `checker` (a source in this folder) and runs it with the
# arguments after `what`.
function(round_trip checker header what)
  execute_process(COMMAND "${CXX}" ${CXX_FLAGS} -Werror "-I${SOURCE_DIR}" "-DEMU_HEADER=\"${header}\""
                          "${SOURCE_DIR}/tests/emu_roundtrip/${checker}" ${CORE_LIBS} ${LINK_FLAGS}
                          -o "check${EXE_SUFFIX}"
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the header of ${what} does not compile:\n${out}")
  endif()
  execute_process(COMMAND ${EMULATOR} "./check${EXE_SUFFIX}" ${ARGN}
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message("${what}: ${out}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} does not round-trip (${rc})")
  endif()
endfunction()

if(MODE STREQUAL "package")
  generate()
  math(EXPR last "${packages} - 1")
  foreach(p RANGE ${last})
    round_trip(emu_check.cpp "${WORK_DIR}/case_${p}.h" "package ${p}" "case_${p}.expect")
  endforeach()

elseif(MODE STREQUAL "program" OR MODE STREQUAL "baseline")
  if(MODE STREQUAL "program")
    set(run --no-ui --replay "${SOURCE}")
  else()
    set(run --baseline base ${INPUTS})
    set(SOURCE "${WORK_DIR}/base.raw")
  endif()
  execute_process(COMMAND ${EMULATOR} "${PROGRAM}" ${run} ${PROGRAM_ARGS}
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} failed (${rc}): ${out}")
  endif()
  file(GLOB headers "${WORK_DIR}/cpuid/*_emu.h")
  list(LENGTH headers count)
  generate()
  if(NOT count EQUAL 1 OR NOT packages EQUAL 1)
    message(FATAL_ERROR "a recording of one package must give one header: ${packages} packages, ${headers}")
  endif()
  round_trip(emu_check.cpp "${headers}" "${headers}" "case_0.expect")
  if(CLANG)
    # Compiled only: the core library is built for the other compiler's sanitizer runtime.
    execute_process(COMMAND "${CLANG}" -std=c++20 -Wall -Wextra -Werror "-I${SOURCE_DIR}" "-DEMU_HEADER=\"${headers}\""
                            -c "${SOURCE_DIR}/tests/emu_roundtrip/emu_check.cpp" -o clang_check.o
                    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${headers} does not compile with ${CLANG}:\n${out}")
    endif()
    message("${headers}: compiles with ${CLANG}")
  endif()

elseif(MODE STREQUAL "header")
  round_trip(old_header_check.cpp "${HEADER}" "${HEADER}")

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
