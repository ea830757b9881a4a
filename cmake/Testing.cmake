# vzk_add_test(NAME [SERIAL] [TIMEOUT seconds] SOURCES src... LIBS lib...): one GoogleTest
# program, its cases registered with CTest. SERIAL runs its cases with no other test beside
# them (for cases that load every processor or measure the host); TIMEOUT bounds each case
# (300 seconds unless given).
if(VZK_TESTS AND NOT VZK_FUZZ)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# The test programs' own code is compiled without optimisation: it drives and checks, and at
# -O2 with the sanitizers its GoogleTest and Qt expansions take most of the build's time. The
# code under test keeps the build type's flags.
set(VZK_TEST_CODE_FLAGS -O0 CACHE STRING "Compiler flags for the test programs' own sources")

function(vzk_add_test name)
  if(NOT VZK_TESTS OR VZK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(T "SERIAL" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_options(${name} PRIVATE ${VZK_TEST_CODE_FLAGS})
  target_compile_definitions(${name} PRIVATE VZK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             VZK_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/tests")
  set(serial "")
  if(T_SERIAL)
    # Labelled too: the test command runs these once nothing else runs on the machine.
    set(serial RUN_SERIAL TRUE LABELS serial)
    set_target_properties(${name} PROPERTIES VZK_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT} ${serial})
endfunction()

# vzk_timing_tests(PROGRAM [CASE...]): labels the named cases (Suite.Name) of a GoogleTest
# program `timing`, or every case when none is named (also a program that CTest runs whole).
# Such a test depends on timing between several processes on a loaded machine: the test
# command runs it a second time after a failure and names it. Give the reason beside each call.
function(vzk_timing_tests program)
  if(NOT VZK_TESTS OR VZK_FUZZ OR NOT TARGET ${program})
    return()
  endif()
  if(TEST ${program})
    set_property(TEST ${program} APPEND PROPERTY LABELS timing)
    return()
  endif()
  # The cases are known once ctest has read the discovered tests: a script that it reads
  # after them labels them (keeping the label of a program whose cases run alone).
  get_target_property(serial ${program} VZK_SERIAL)
  # Two labels, a list in the script: one label "timing;serial" would match neither
  # `-L ^timing$` (the rerun after a failure) nor `-L ^serial$`.
  set(labels timing)
  if(serial)
    set(labels "timing;serial")
  endif()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${program}_timing.cmake)
  file(WRITE ${file}
       "set(cases \"${ARGN}\")\n"
       "foreach(t IN LISTS ${program}_TESTS)\n"
       "  list(FIND cases \"\${t}\" at)\n"
       "  if(NOT cases OR at GREATER -1)\n"
       "    set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${labels}\")\n"
       "  endif()\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# vzk_add_fuzzer(NAME src... LIBS lib...): a libFuzzer target, run by the test script on its corpus.
function(vzk_add_fuzzer name)
  if(NOT VZK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # The test script builds the fuzz targets alone, not the whole tree.
  if(NOT TARGET vzk_fuzzers)
    add_custom_target(vzk_fuzzers)
  endif()
  add_dependencies(vzk_fuzzers ${name})
endfunction()

# GUI tests: Qt runs headless (offscreen), in a private runtime folder, with a fixed time
# zone and time format; the GoogleTest main of testkit creates the QApplication. LeakSanitizer
# skips only the one-time allocations of Qt's and fontconfig's own libraries.
set(VZK_GUI_RUNTIME_DIR ${CMAKE_BINARY_DIR}/tests/xdg-runtime)
set(VZK_LSAN_GUI_SUPPRESSIONS ${PROJECT_SOURCE_DIR}/testkit/lsan_gui.supp)
function(vzk_gui_test_environment out platform)
  set(${out} "QT_QPA_PLATFORM=${platform}" "XDG_RUNTIME_DIR=${VZK_GUI_RUNTIME_DIR}" "TZ=UTC" "LC_TIME=C" PARENT_SCOPE)
endfunction()

# The program of a GUI test: its sources and libraries with the GUI test main.
function(vzk_gui_test_program name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  file(MAKE_DIRECTORY ${VZK_GUI_RUNTIME_DIR})
  file(CHMOD ${VZK_GUI_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} vzk_gui_test_main GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE ${VZK_TEST_CODE_FLAGS})
  target_compile_definitions(${name} PRIVATE VZK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             VZK_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/tests")
endfunction()

# vzk_add_gui_test(NAME src... LIBS lib...): a GoogleTest program of Qt widgets, run offscreen.
function(vzk_add_gui_test name)
  if(NOT VZK_TESTS OR VZK_FUZZ)
    return()
  endif()
  vzk_gui_test_program(${name} ${ARGN})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  # The environment is a list, which gtest_discover_tests cannot pass on: a script that ctest
  # reads after the discovered tests sets it on each of them.
  vzk_gui_test_environment(env offscreen)
  set(envfile ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${envfile}
       "foreach(t IN LISTS ${name}_TESTS)\n"
       "  set_tests_properties(\"\${t}\" PROPERTIES ENVIRONMENT \"${env}\"\n"
       "    ENVIRONMENT_MODIFICATION \"LSAN_OPTIONS=path_list_append:suppressions=${VZK_LSAN_GUI_SUPPRESSIONS}\")\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${envfile})
endfunction()

# vzk_add_xvfb_test(NAME [ACCESSIBILITY] src... LIBS lib...): one test program run whole on a
# real X server (xvfb-run -a picks a free display); for screenshots of real windows.
# ACCESSIBILITY runs it in a private session bus (dbus-run-session) with Qt's accessibility
# bridge on, so that an accessibility client can read its windows.
function(vzk_add_xvfb_test name)
  if(NOT VZK_TESTS OR VZK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(X "ACCESSIBILITY" "" "" ${ARGN})
  vzk_gui_test_program(${name} ${X_UNPARSED_ARGUMENTS})
  # Each program starts its search for a free display at a number of its own: two xvfb-run
  # -a started at the same moment from the same number can both take it, and one fails.
  # (Not named "n": if() reads a bare N as the false constant, whatever the variable holds.)
  get_property(servers GLOBAL PROPERTY VZK_XVFB_SERVERS)
  if("${servers}" STREQUAL "")
    set(servers 0)
  endif()
  math(EXPR next "${servers} + 1")
  set_property(GLOBAL PROPERTY VZK_XVFB_SERVERS ${next})
  math(EXPR first "100 + ${servers} * 8")
  set(command xvfb-run -a -n ${first} -s "-screen 0 1280x1024x24 -nolisten tcp" $<TARGET_FILE:${name}>)
  vzk_gui_test_environment(env xcb)
  if(X_ACCESSIBILITY)
    list(PREPEND command dbus-run-session --)
    list(APPEND env "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1")
  endif()
  add_test(NAME ${name} COMMAND ${command})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 ENVIRONMENT "${env}"
                       ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=path_list_append:suppressions=${VZK_LSAN_GUI_SUPPRESSIONS}")
endfunction()

# vzk_sanitizer_preload(VAR): in a sanitizer build, the runtimes (joined by ":") that a
# program not built here (an interpreter, isql) must preload before it loads one of our
# sanitized libraries; empty otherwise.
function(vzk_sanitizer_preload var)
  set(out "")
  if(VZK_SANITIZE)
    foreach(rt libasan.so libubsan.so)
      execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=${rt} OUTPUT_VARIABLE rtpath
                      OUTPUT_STRIP_TRAILING_WHITESPACE)
      list(APPEND out ${rtpath})
    endforeach()
    list(JOIN out ":" out)
  endif()
  set(${var} "${out}" PARENT_SCOPE)
endfunction()
