# Shared helpers for the folder targets.

# Precompiled Qt headers: one small set per target keeps every compile cheap. A target with only a few
# sources skips it, since making the header costs more than it saves there.
function(pv_precompile target)
  cmake_parse_arguments(A "" "" "EXTRA" ${ARGN})
  get_target_property(srcs ${target} SOURCES)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  list(LENGTH srcs count)
  if(count LESS 4)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE
    <QString> <QStringList> <QByteArray> <QList> <QHash> <QMap> <QUuid> <QDateTime>
    <memory> <vector> <string> <atomic> <mutex> <functional> ${A_EXTRA})
endfunction()

# Files that cannot share a unity batch (clashing file-local names); they compile alone.
function(pv_unity_skip)
  foreach(src IN LISTS ARGN)
    get_filename_component(abs "${src}" ABSOLUTE)
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${abs}")
    if(rel IN_LIST PV_UNITY_SKIP)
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
  cmake_parse_arguments(A "" "" "LINK;SOURCES" ${ARGN})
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
  target_compile_definitions(${tname} PRIVATE
    PV_BIN_DIR="${PV_BIN_DIR}"
    PV_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    PV_PYTHON="/usr/bin/python3")
  pv_precompile(${tname} EXTRA <gtest/gtest.h>)
  gtest_discover_tests(${tname}
    TEST_PREFIX "${label}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label} ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
