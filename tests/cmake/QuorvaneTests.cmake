# SPDX-License-Identifier: MIT
# One function per kind of test program; each makes the executable (where it is not a target
# yet) and its CTest entries, so that a test takes one statement with its labels:
#   quorvane_gtest(TARGET ...)          GoogleTest cases, no threads, no network but loopback
#   quorvane_thread_gtest(TARGET ...)   GoogleTest cases that run threads: label "threads"
#   quorvane_lab_gtest(TARGET ...)      GoogleTest cases, each in a network lab of its own
#   quorvane_qt_test(NAME PROGRAM ...)  a Qt Test program, headless
#   quorvane_qt_lab_test(NAME PROGRAM ... COMMAND ...)  a Qt Test program inside the lab, started
#                                       by a script (the simulator beside it)
#   quorvane_lab_test(NAME ... COMMAND ...)  any command inside the lab
# The arguments they share:
#   SOURCES S...    the program's sources; TARGET.cpp (PROGRAM.cpp) where none are given
#   LIBRARIES L...  what it links beside the test framework and the test support
#   DEPENDS T...    programs it starts, built before it
#   LABELS L...     CTest labels
#   THREADS         label "threads": run again under ThreadSanitizer, whose build makes only
#                   these programs; QUORVANE_TSAN_SUPPRESSIONS, where the folder sets it, is
#                   the suppression file they run with there
#   TIMEOUT S       seconds (lab tests)

# Network tests run inside a private network namespace; this is the wrapper they go through.
# It exits 77 where no namespace can be made, which CTest counts as a skip.
set(QUORVANE_LAB ${PROJECT_SOURCE_DIR}/tests/lab/lab-run)

# The executables of the tests labelled "threads", which run again under ThreadSanitizer: that
# build makes only these.
add_custom_target(quorvane_thread_tests)

# In an optimised build the test programs' own code compiles without optimisation, in half the
# time (GoogleTest's and Qt Test's macros above all); the code under test keeps the build's
# flags, and the sanitizer builds, not optimised for speed, keep theirs.
set(QUORVANE_TEST_FLAGS $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O0>)

# Every GoogleTest program compiles against one precompiled GoogleTest, made once for them all
# (quorvane_gtest_pch), and each folder's Qt Test programs against one of their own.
option(QUORVANE_TEST_PCH "Share precompiled GoogleTest and Qt Test headers between tests" ON)
if(QUORVANE_TEST_PCH AND NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
  add_executable(quorvane_gtest_pch ${CMAKE_CURRENT_LIST_DIR}/PchDonor.cpp)
  target_compile_options(quorvane_gtest_pch PRIVATE ${QUORVANE_TEST_FLAGS})
  target_link_libraries(quorvane_gtest_pch PRIVATE GTest::gtest GTest::gmock)
  # Not CLI11 nor the JSON library: with them in it, a test file that uses neither compiles in
  # twice the time it takes without a precompiled header.
  target_precompile_headers(quorvane_gtest_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <array> <chrono> <cstdint> <cstring> <functional> <map> <memory> <optional>
    <sstream> <string> <string_view> <thread> <vector>)
endif()

# _quorvane_test_program(TARGET KIND SOURCES... ) with the caller's arg_* in scope: the program,
# linked with its framework (KIND gtest, gtest_main or qt) and the test support.
macro(_quorvane_test_program target kind)
  if(NOT TARGET ${target})
    set(sources ${arg_SOURCES})
    if(NOT sources)
      set(sources ${target}.cpp)
    endif()
    add_executable(${target} ${sources})
    target_compile_options(${target} PRIVATE ${QUORVANE_TEST_FLAGS})
    if("${kind}" STREQUAL qt)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
      target_link_libraries(${target} PRIVATE quorvane_test_support_qt Qt6::Test)
    else()
      target_link_libraries(${target} PRIVATE quorvane_test_support GTest::${kind})
    endif()
    target_link_libraries(${target} PRIVATE ${arg_LIBRARIES})
    if(arg_DEPENDS)
      add_dependencies(${target} ${arg_DEPENDS})
    endif()
    _quorvane_reuse_pch(${target} ${kind})
  endif()
  if(arg_THREADS)
    add_dependencies(quorvane_thread_tests ${target})
  endif()
endmacro()

function(_quorvane_reuse_pch target kind)
  if(NOT TARGET quorvane_gtest_pch)
    return()
  endif()
  if(kind STREQUAL qt)
    # Qt Test's macros name the folder of each test, so a folder's Qt tests share one.
    get_directory_property(donor QUORVANE_QT_TEST_PCH)
    if(donor)
      target_precompile_headers(${target} REUSE_FROM ${donor})
    else()
      target_precompile_headers(${target} PRIVATE <QtTest> <QtWidgets> <algorithm> <functional>
        <memory> <optional> <string> <vector>)
      set_directory_properties(PROPERTIES QUORVANE_QT_TEST_PCH ${target})
    endif()
    return()
  endif()
  # Qt's flags (position-independent code, its macros) differ from the shared header's.
  foreach(library IN LISTS arg_LIBRARIES)
    if(library MATCHES "^quorvane_(app|dialogs|skin)$|^Qt6::")
      return()
    endif()
  endforeach()
  target_precompile_headers(${target} REUSE_FROM quorvane_gtest_pch)
endfunction()

# _quorvane_label_cases(TARGET LABELS...): the labels of the cases gtest_discover_tests lists,
# set once they are listed (gtest_discover_tests flattens a property's list).
function(_quorvane_label_cases target)
  if(NOT ARGN)
    return()
  endif()
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${labels_file}
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${ARGN}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()

set(_quorvane_gtest_options THREADS NO_MAIN NO_PRETTY_VALUES)
set(_quorvane_gtest_values PREFIX NAME)
set(_quorvane_gtest_lists SOURCES LIBRARIES DEPENDS LABELS PROPERTIES)

# quorvane_gtest(TARGET [SOURCES...] [LIBRARIES...] [DEPENDS...] [LABELS...] [THREADS]
#                [NO_MAIN] [NO_PRETTY_VALUES] [PREFIX P] [PROPERTIES P V...] [NAME N])
# Each case a CTest entry of its own, or the whole program one entry named N. NO_MAIN: the
# sources have their own main. PROPERTIES: more properties of every case.
function(quorvane_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "${_quorvane_gtest_options}"
    "${_quorvane_gtest_values}" "${_quorvane_gtest_lists}")
  set(kind gtest_main)
  if(arg_NO_MAIN)
    set(kind gtest)
  endif()
  _quorvane_test_program(${target} ${kind})
  set(labels ${arg_LABELS})
  if(arg_THREADS)
    list(APPEND labels threads)
  endif()
  if(arg_NAME)
    add_test(NAME ${arg_NAME} COMMAND ${target})
    if(labels)
      set_tests_properties(${arg_NAME} PROPERTIES LABELS "${labels}")
    endif()
    if(arg_PROPERTIES)
      set_tests_properties(${arg_NAME} PROPERTIES ${arg_PROPERTIES})
    endif()
    return()
  endif()
  set(pretty)
  if(arg_NO_PRETTY_VALUES)
    set(pretty NO_PRETTY_VALUES)
  endif()
  set(properties)
  if(arg_PROPERTIES)
    set(properties PROPERTIES ${arg_PROPERTIES})
  endif()
  gtest_discover_tests(${target} TEST_PREFIX "${arg_PREFIX}" TEST_LIST ${target}_TESTS ${pretty}
    ${properties})
  _quorvane_label_cases(${target} ${labels})
endfunction()

# quorvane_thread_gtest(TARGET ...): quorvane_gtest(TARGET ... THREADS).
function(quorvane_thread_gtest target)
  quorvane_gtest(${target} THREADS ${ARGN})
endfunction()

# quorvane_lab_gtest(TARGET [SOURCES...] [LIBRARIES...] [DEPENDS...] [PREFIX P] [LABELS L...]
#                    [THREADS] [NO_MAIN] [TWO_NETWORKS] TIMEOUT SECONDS)
# Each case of a GoogleTest executable becomes a CTest entry of its own, run through the lab
# script and so in a namespace of its own (TWO_NETWORKS: the lab with two networks), labelled
# "lab". The listing of the cases goes through the script as well; where no namespace can be
# made, the script lists them without one. Called for a TARGET made already, it only adds the
# cases.
function(quorvane_lab_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "TWO_NETWORKS;THREADS;NO_MAIN" "PREFIX;TIMEOUT"
    "SOURCES;LIBRARIES;DEPENDS;LABELS")
  set(kind gtest_main)
  if(arg_NO_MAIN)
    set(kind gtest)
  endif()
  _quorvane_test_program(${target} ${kind})
  set(lab ${QUORVANE_LAB})
  if(arg_TWO_NETWORKS)
    list(APPEND lab --two-networks)
  endif()
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR "${lab}")
  gtest_discover_tests(${target} TEST_PREFIX "${arg_PREFIX}" TEST_LIST ${target}_TESTS
    NO_PRETTY_VALUES PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${arg_TIMEOUT})
  set(labels lab ${arg_LABELS})
  if(arg_THREADS)
    list(APPEND labels threads)
  endif()
  _quorvane_label_cases(${target} ${labels})
endfunction()

# _quorvane_thread_environment(NAME): under ThreadSanitizer, the folder's suppressions.
function(_quorvane_thread_environment name)
  if(QUORVANE_TSAN_SUPPRESSIONS)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION
      "TSAN_OPTIONS=string_append::suppressions=${QUORVANE_TSAN_SUPPRESSIONS}")
  endif()
endfunction()

# quorvane_lab_test(NAME N [LABELS L...] [THREADS] TIMEOUT SECONDS COMMAND ...)
# A test program that is not GoogleTest, as one CTest entry run through the lab script, labelled
# "lab" (COMMAND --two-networks ...: the lab with two networks).
function(quorvane_lab_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "THREADS" "NAME;TIMEOUT" "LABELS;COMMAND")
  set(labels lab ${arg_LABELS})
  if(arg_THREADS)
    list(APPEND labels threads)
  endif()
  add_test(NAME ${arg_NAME} COMMAND ${QUORVANE_LAB} ${arg_COMMAND})
  set_tests_properties(${arg_NAME} PROPERTIES
    LABELS "${labels}" SKIP_RETURN_CODE 77 TIMEOUT ${arg_TIMEOUT})
  if(arg_THREADS)
    _quorvane_thread_environment(${arg_NAME})
  endif()
endfunction()

# quorvane_qt_test(NAME PROGRAM [SOURCES...] [LIBRARIES...] [LABELS...] [THREADS]
#                  [ENVIRONMENT V=X...])
# One CTest entry that runs PROGRAM on the offscreen platform; a second entry of the same
# PROGRAM reuses it (with other ENVIRONMENT, say).
function(quorvane_qt_test name program)
  cmake_parse_arguments(PARSE_ARGV 2 arg "THREADS" "" "SOURCES;LIBRARIES;LABELS;ENVIRONMENT")
  _quorvane_test_program(${program} qt)
  add_test(NAME ${name} COMMAND ${program})
  set(environment QT_QPA_PLATFORM=offscreen ${arg_ENVIRONMENT})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  set(labels ${arg_LABELS})
  if(arg_THREADS)
    list(APPEND labels threads)
    _quorvane_thread_environment(${name})
  endif()
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
endfunction()

# quorvane_qt_lab_test(NAME PROGRAM [SOURCES...] [LIBRARIES...] [DEPENDS...] [LABELS...]
#                      [THREADS] TIMEOUT SECONDS COMMAND ...)
# PROGRAM on the offscreen platform inside the lab; COMMAND (a script that starts the
# simulator, then $<TARGET_FILE:PROGRAM>) as quorvane_lab_test takes it.
function(quorvane_qt_lab_test name program)
  cmake_parse_arguments(PARSE_ARGV 2 arg "THREADS" "TIMEOUT"
    "SOURCES;LIBRARIES;DEPENDS;LABELS;COMMAND")
  _quorvane_test_program(${program} qt)
  set(threads)
  if(arg_THREADS)
    set(threads THREADS)
  endif()
  quorvane_lab_test(NAME ${name} LABELS ${arg_LABELS} ${threads} TIMEOUT ${arg_TIMEOUT}
    COMMAND ${arg_COMMAND})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()
