# vzk_add_test(NAME [SERIAL] [TIMEOUT seconds] SOURCES src... LIBS lib...): one GoogleTest
# program, its cases registered with CTest. SERIAL runs its cases with no other test beside
# them (for cases that load every processor or measure the host); TIMEOUT bounds each case
# (300 seconds unless given).
if(VZK_TESTS AND NOT VZK_FUZZ)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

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
  target_compile_definitions(${name} PRIVATE VZK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             VZK_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/tests")
  set(serial "")
  if(T_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT} ${serial})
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

# vzk_add_xvfb_test(NAME src... LIBS lib...): one test program run whole on a real X server
# (xvfb-run -a picks a free display); for screenshots of real windows.
function(vzk_add_xvfb_test name)
  if(NOT VZK_TESTS OR VZK_FUZZ)
    return()
  endif()
  vzk_gui_test_program(${name} ${ARGN})
  add_test(NAME ${name}
           COMMAND xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" $<TARGET_FILE:${name}>)
  vzk_gui_test_environment(env xcb)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 ENVIRONMENT "${env}"
                       ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=path_list_append:suppressions=${VZK_LSAN_GUI_SUPPRESSIONS}")
endfunction()
