# Shared helpers for the folder targets.
set(PV_SOURCE_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# Precompiled Qt headers. Making one costs about as much as compiling a batch of sources, so every
# library shares one (and every test one with the test framework); a target with only a few sources
# skips it. The headers are made by small stand-alone targets so that their flags are the ones all
# users share (position-independent code, Qt Core only).
set(PV_PCH_HEADERS
  <QString> <QStringList> <QByteArray> <QList> <QHash> <QMap> <QUuid> <QDateTime>
  <memory> <vector> <string> <atomic> <mutex> <functional>)

function(pv_precompile_bases)
  file(WRITE ${CMAKE_BINARY_DIR}/pvpch_stub.cpp "int pvPchStub() { return 0; }\n")
  add_library(pvpch_lib OBJECT ${CMAKE_BINARY_DIR}/pvpch_stub.cpp)
  target_link_libraries(pvpch_lib PRIVATE Qt6::Core)
  target_precompile_headers(pvpch_lib PRIVATE ${PV_PCH_HEADERS})
  if(TARGET GTest::gtest)
    file(WRITE ${CMAKE_BINARY_DIR}/pvpch_test_stub.cpp "int main() { return 0; }\n")
    add_executable(pvpch_test ${CMAKE_BINARY_DIR}/pvpch_test_stub.cpp)
    target_link_libraries(pvpch_test PRIVATE Qt6::Core GTest::gtest)
    target_precompile_headers(pvpch_test PRIVATE ${PV_PCH_HEADERS} <gtest/gtest.h>)
  endif()
endfunction()

function(pv_precompile target)
  cmake_parse_arguments(A "TEST" "" "" ${ARGN})
  get_target_property(srcs ${target} SOURCES)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  list(LENGTH srcs count)
  if(count LESS 4)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(A_TEST AND TARGET pvpch_test)
    target_precompile_headers(${target} REUSE_FROM pvpch_test)
  elseif(type STREQUAL "EXECUTABLE")
    target_precompile_headers(${target} PRIVATE ${PV_PCH_HEADERS})
  else()
    target_precompile_headers(${target} REUSE_FROM pvpch_lib)
  endif()
endfunction()

# Files that cannot share a unity batch (clashing file-local names); they compile alone.
function(pv_unity_skip)
  foreach(src IN LISTS ARGN)
    get_filename_component(abs "${src}" ABSOLUTE)
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${abs}")
    set(skip OFF)
    foreach(entry IN LISTS PV_UNITY_SKIP)
      # An entry ending in "/" names a whole folder.
      if(rel STREQUAL entry OR (entry MATCHES "/$" AND rel MATCHES "^${entry}"))
        set(skip ON)
      endif()
    endforeach()
    if(skip)
      set_source_files_properties(${abs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

function(pv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# pv_static_library(<name> [LINK libs...]) : the sources of the current folder (not sub-folders).
function(pv_static_library name)
  cmake_parse_arguments(A "" "" "LINK;SOURCES" ${ARGN})
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_library(${name} STATIC ${srcs})
  pv_unity_skip(${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LINK})
  pv_precompile(${name})
  pv_warnings(${name})
endfunction()

# pv_shared_library(<name> SOURCES ... LINK ...) : a library loaded by name through the binder.
function(pv_shared_library name)
  cmake_parse_arguments(A "" "" "LINK;SOURCES" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  pv_unity_skip(${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINK})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  pv_precompile(${name})
  pv_warnings(${name})
endfunction()

# pv_test(<folder-label> [LINK libs...]) : one test executable per folder, every *.cpp in it.
function(pv_test label)
  cmake_parse_arguments(A "" "" "LINK;SOURCES;ISOLATED" ${ARGN})
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  string(REPLACE "/" "_" tname "test_${label}")
  add_executable(${tname} ${srcs})
  pv_unity_skip(${srcs})
  set_target_properties(${tname} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${tname} PRIVATE ${A_LINK} pvtestsupport)
  target_include_directories(${tname} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${tname} PRIVATE PV_PYTHON="/usr/bin/python3")
  pv_path_definitions(${tname} PV_BIN_DIR ${PV_BIN_DIR} PV_TEST_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  pv_precompile(${tname} TEST)
  pv_suite_tests(${tname} ${label} ISOLATED ${A_ISOLATED})
endfunction()

# pv_path_definitions(<target> NAME path [NAME path...]) : string macros holding folders and files
# relative to the target's program folder (tests/common/ProgramPath.h makes them whole at run time).
# An absolute path in a macro would differ between clones and miss the shared compiler cache.
function(pv_path_definitions target)
  get_target_property(from ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT from)
    set(from ${CMAKE_BINARY_DIR})
  endif()
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args name path)
    file(RELATIVE_PATH rel "${from}" "${path}")
    if(rel STREQUAL "")
      set(rel ".")
    endif()
    target_compile_definitions(${target} PRIVATE ${name}="${rel}")
  endwhile()
endfunction()

# One CTest test per suite of a test executable, listed when CTest starts (see PvSuiteTests.cmake).
# Suites named after ISOLATED run one process per case. Every test requires the run fixture, which
# empties the folder of templates that the processes of one run share.
function(pv_suite_tests tname label)
  cmake_parse_arguments(A "" "" "ISOLATED" ${ARGN})
  set(env "QT_QPA_PLATFORM=offscreen" "PV_TEST_RUN_DIR=${CMAKE_BINARY_DIR}/test-run")
  set(incl ${CMAKE_CURRENT_BINARY_DIR}/${tname}_include.cmake)
  file(WRITE ${incl}
    "set(PV_EXE [==[${CMAKE_BINARY_DIR}/tests/${tname}]==])\n"
    "set(PV_LABEL [==[${label}]==])\n"
    "set(PV_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${tname}_suites.cmake]==])\n"
    "set(PV_ISOLATED [==[${A_ISOLATED}]==])\n"
    "set(PV_ENV [==[${env}]==])\n"
    "set(PV_TIMEOUT 900)\n"
    "set(PV_FIXTURE pv_test_run)\n"
    "include([==[${PV_SOURCE_CMAKE_DIR}/PvSuiteTests.cmake]==])\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${incl})
endfunction()
