# Shared compile settings for every target of the project.

set(PLIRO_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(PLIRO_WERROR)
  list(APPEND PLIRO_WARNINGS -Werror)
endif()

set(PLIRO_SANITIZER_FLAGS)
if(PLIRO_SANITIZE)
  # Line tables are all a sanitizer's report needs, and they build and link far
  # faster than full debug information.
  set(PLIRO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
                            -gline-tables-only)
endif()
# Coverage for the fuzzers in every library of the sanitizer tree.
set(PLIRO_FUZZ_COMPILE_FLAGS)
if(PLIRO_FUZZ)
  set(PLIRO_FUZZ_COMPILE_FLAGS -fsanitize=fuzzer-no-link)
endif()

# Shared precompiled headers; PLIRO_PCH=OFF builds without them, which shows a
# file that leans on the header for an include of its own.
#
# clang writes the folder a precompiled header is written to and the path of its
# source into it, so a header of CMake's own (in the build folder) differs in every
# checkout and the compiler cache would serve no file of a fresh clone. The
# sanitizer tree (one set of flags for every target) therefore builds one header
# per list of includes itself: from /dev/null with the includes given as -include,
# written in /tmp from /tmp and then moved into the build folder, so it is the same file in
# every checkout.
set(PLIRO_SHARED_PCH OFF)
if(PLIRO_PCH AND PLIRO_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(PLIRO_SHARED_PCH ON)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" pch_config)
  separate_arguments(pch_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${pch_config}}")
  set(pch_includes)
  foreach(qt_target Qt6::Platform Qt6::Core)
    if(NOT TARGET ${qt_target})
      continue()
    endif()
    get_target_property(dirs ${qt_target} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(dir ${dirs})
      list(APPEND pch_includes -isystem ${dir})
    endforeach()
  endforeach()
  set(PLIRO_SHARED_PCH_FLAGS ${pch_flags} -fPIC -std=c++20 ${PLIRO_SANITIZER_FLAGS} ${PLIRO_FUZZ_COMPILE_FLAGS}
                             -DQT_NO_CAST_FROM_BYTEARRAY ${pch_includes} -fpch-instantiate-templates -Xclang -fno-pch-timestamp)
endif()

function(pliro_pch target)
  if(NOT PLIRO_PCH)
    return()
  endif()
  if(NOT PLIRO_SHARED_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
    return()
  endif()
  string(MD5 key "${ARGN}")
  string(SUBSTRING ${key} 0 12 key)
  set(pch ${CMAKE_BINARY_DIR}/pch/pliro-${key}.pch)
  if(NOT TARGET pliro_pch_${key})
    set(flags ${PLIRO_SHARED_PCH_FLAGS})
    if("<gtest/gtest.h>" IN_LIST ARGN)
      # GoogleTest's own definitions (GTEST_HAS_PTHREAD), as its users get them.
      get_target_property(defs GTest::gtest INTERFACE_COMPILE_DEFINITIONS)
      if(defs)
        list(TRANSFORM defs PREPEND -D)
        list(APPEND flags ${defs})
      endif()
      get_target_property(options GTest::gtest INTERFACE_COMPILE_OPTIONS)
      if(options)
        list(APPEND flags ${options})
      endif()
    endif()
    set(includes)
    foreach(header ${ARGN})
      string(REGEX REPLACE "^<(.*)>$" "\\1" header ${header})
      list(APPEND includes -include ${header})
    endforeach()
    string(MD5 tmp "${pch}")
    set(tmp /tmp/pliro-pch-${tmp}.pch)
    add_custom_command(OUTPUT ${pch}
      COMMAND ${CMAKE_CXX_COMPILER} ${flags} -x c++-header /dev/null ${includes} -c -o ${tmp}
      COMMAND ${CMAKE_COMMAND} -E copy ${tmp} ${pch}
      COMMAND ${CMAKE_COMMAND} -E rm -f ${tmp}
      WORKING_DIRECTORY /tmp COMMENT "Precompiled header ${key}" VERBATIM)
    add_custom_target(pliro_pch_${key} DEPENDS ${pch})
  endif()
  add_dependencies(${target} pliro_pch_${key})
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include-pch ${pch} -Xclang -fno-pch-timestamp>")
endfunction()

# Start-up cost of the layers: packed relative relocations (a fraction of the
# table to read), calls inside a layer bound at link time instead of looked up at
# every start, and no libraries recorded that a layer does not use.
include(CheckLinkerFlag)
# lld (when installed) links every library, test and program of both trees, in a
# fraction of the time the default linker takes.
find_program(PLIRO_LLD NAMES ld.lld-19 ld.lld-18 ld.lld-17 ld.lld-16 ld.lld-15)
set(PLIRO_LLD_FLAGS)
if(PLIRO_LLD)
  get_filename_component(lld_path ${PLIRO_LLD} REALPATH)
  get_filename_component(PLIRO_LLD_DIR ${lld_path} DIRECTORY)
  check_linker_flag(CXX "-fuse-ld=lld;-B${PLIRO_LLD_DIR}" PLIRO_LINKER_HAS_LLD)
  if(PLIRO_LINKER_HAS_LLD)
    set(PLIRO_LLD_FLAGS -fuse-ld=lld -B${PLIRO_LLD_DIR})
    add_link_options(${PLIRO_LLD_FLAGS})
  endif()
endif()
set(PLIRO_LIBRARY_LINK_FLAGS)
foreach(flag -Wl,--as-needed -Wl,-Bsymbolic-functions -Wl,-z,pack-relative-relocs)
  string(MAKE_C_IDENTIFIER "PLIRO_LINKER_HAS${flag}" var)
  check_linker_flag(CXX ${flag} ${var})
  if(${var})
    list(APPEND PLIRO_LIBRARY_LINK_FLAGS ${flag})
  endif()
endforeach()

set(PLIRO_PROGRAM_LINK_FLAGS ${PLIRO_LIBRARY_LINK_FLAGS})
list(REMOVE_ITEM PLIRO_PROGRAM_LINK_FLAGS -Wl,-Bsymbolic-functions)

# A start runs a few hundred of the program's functions, scattered over all of its
# code, and each one it reaches maps the pages around it. lld (15 or later: packed
# relative relocations that glibc accepts) places the code named in
# cmake/startup-order.txt (scripts/startup-order writes it) side by side: inline
# and template functions one by one, other functions with the rest of their
# source file; static constructors and cold code keep groups of their own.
# Without such an lld the program is linked as before.
set(PLIRO_STARTUP_ORDER ${CMAKE_CURRENT_LIST_DIR}/startup-order.txt)
set(PLIRO_PROGRAM_ORDER_FLAGS)
if(NOT PLIRO_SANITIZE)
  if(PLIRO_LLD_FLAGS)
    set(lld_flags ${PLIRO_LLD_FLAGS} -Wl,-z,pack-relative-relocs -Wl,-z,keep-text-section-prefix
                  -Wl,--symbol-ordering-file=${PLIRO_STARTUP_ORDER} -Wl,--no-warn-symbol-ordering)
    check_linker_flag(CXX "${lld_flags}" PLIRO_LINKER_HAS_LLD_ORDERING)
    if(PLIRO_LINKER_HAS_LLD_ORDERING)
      set(PLIRO_PROGRAM_ORDER_FLAGS ${lld_flags})
    endif()
  endif()
endif()

function(pliro_settings target)
  target_compile_options(${target} PRIVATE ${PLIRO_WARNINGS} ${PLIRO_SANITIZER_FLAGS} ${PLIRO_FUZZ_COMPILE_FLAGS})
  target_link_options(${target} PRIVATE ${PLIRO_SANITIZER_FLAGS})
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_BYTEARRAY)
endfunction()

# The precompiled header every library shares; heavy Qt modules stay out of it.
set(PLIRO_PCH_HEADERS
  <algorithm> <atomic> <cstdint> <functional> <map> <memory> <mutex> <optional>
  <string> <unordered_map> <utility> <vector>
  <QByteArray> <QString> <QStringList> <QVariant> <QVariantMap> <QList> <QHash>
  <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue>)

# pliro_library(NAME DIRS dir... LIBS lib...): one library per layer, sources globbed
# from its folders so that adding a class needs no edit here.
function(pliro_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
  set(srcs)
  foreach(dir ${ARG_DIRS})
    file(GLOB dir_srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
    list(APPEND srcs ${dir_srcs})
  endforeach()
  # A layer whose folders hold nothing yet links straight through to the ones below.
  set_property(GLOBAL APPEND PROPERTY PLIRO_LAYERS ${name})
  set_property(GLOBAL PROPERTY PLIRO_LAYER_LIBS_${name} ${ARG_LIBS})
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  # Shared, so that static class registrations in every object file stay linked.
  add_library(${name} SHARED ${srcs})
  target_link_options(${name} PRIVATE ${PLIRO_LIBRARY_LINK_FLAGS})
  target_include_directories(${name} PUBLIC ${ARG_DIRS})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  pliro_settings(${name})
  pliro_pch(${name} ${PLIRO_PCH_HEADERS})
endfunction()

# The layers a program keeps as shared libraries: the web engine's page, a module
# opened at the first page, links them, and a second copy inside the program would
# split their singletons.
set(PLIRO_SHARED_IN_PROGRAM pliro_foundation pliro_webpage)

# pliro_program(TARGET LAYER): links LAYER and the layers below it into the program
# itself, from the objects their libraries are built of (the same objects, so tests
# of a layer test what the program runs). A program loads no symbol and relocation
# tables for them at start, which were half of what the layers cost in memory at
# the first window; only the layers in PLIRO_SHARED_IN_PROGRAM stay shared.
function(pliro_program target top)
  get_property(layers GLOBAL PROPERTY PLIRO_LAYERS)
  set(pending ${top})
  set(seen)
  set(objects)
  set(libs)
  set(includes)
  while(pending)
    list(POP_FRONT pending layer)
    if(layer IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${layer})
    if(layer IN_LIST PLIRO_SHARED_IN_PROGRAM)
      list(APPEND libs ${layer})
      continue()
    endif()
    get_target_property(type ${layer} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      list(APPEND objects $<TARGET_OBJECTS:${layer}>)
      get_target_property(dirs ${layer} INTERFACE_INCLUDE_DIRECTORIES)
      list(APPEND includes ${dirs})
    endif()
    get_property(below GLOBAL PROPERTY PLIRO_LAYER_LIBS_${layer})
    foreach(lib ${below})
      if(lib IN_LIST layers)
        list(APPEND pending ${lib})
      else()
        list(APPEND libs ${lib})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES libs)
  list(REMOVE_DUPLICATES includes)
  target_sources(${target} PRIVATE ${objects})
  target_include_directories(${target} PRIVATE ${includes})
  target_link_libraries(${target} PRIVATE ${libs})
  target_link_options(${target} PRIVATE ${PLIRO_PROGRAM_LINK_FLAGS})
  if(PLIRO_PROGRAM_ORDER_FLAGS)
    target_link_options(${target} PRIVATE ${PLIRO_PROGRAM_ORDER_FLAGS})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PLIRO_STARTUP_ORDER})
  endif()
  # The libraries build the objects; the program is linked once they are.
  add_dependencies(${target} ${top})
endfunction()

# pliro_test(NAME DIRS dir... LIBS lib...): one test executable per layer; each
# GoogleTest suite becomes a CTest test of its own ("<executable>:<suite>", see
# PliroSuiteTests.cmake), its cases run in one process with Qt offscreen.
set(PLIRO_SUITE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/PliroSuiteTests.cmake)
function(pliro_test name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
  set(srcs)
  foreach(dir ${ARG_DIRS})
    file(GLOB dir_srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND srcs ${dir_srcs})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} pliro_testsupport GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${ARG_DIRS})
  pliro_settings(${name})
  pliro_pch(${name} ${PLIRO_PCH_HEADERS} <gtest/gtest.h>)
  # The suites are listed when CTest starts, so that a new case needs no configure
  # run. Sanitizer options come from the environment (scripts/test): shared caches
  # live until exit on purpose, so leak checking stays off there. The time-out
  # guards against a hang; a sanitizer tree's suites take several times longer.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(CMAKE_COMMAND \"${CMAKE_COMMAND}\")
set(PLIRO_SUITE_EXECUTABLE \"$<TARGET_FILE:${name}>\")
set(PLIRO_SUITE_PREFIX ${name})
set(PLIRO_SUITE_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\")
set(PLIRO_SUITE_TIMEOUT 900)
include(\"${PLIRO_SUITE_SCRIPT}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# pliro_folders(OUT root [EXCLUDE name...]): root and its immediate subfolders, for
# layers grouped by concern; a new folder needs a configure run, no edit here.
function(pliro_folders out root)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  set(dirs ${root})
  file(GLOB children LIST_DIRECTORIES true ${root}/*)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(leaf ${child} NAME)
    if(IS_DIRECTORY ${child} AND NOT leaf IN_LIST ARG_EXCLUDE)
      list(APPEND dirs ${child})
    endif()
  endforeach()
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# pliro_screen_folders(OUT root...): the screen folders that exist and their subfolders.
function(pliro_screen_folders out)
  set(dirs)
  foreach(root ${ARGN})
    if(IS_DIRECTORY ${root})
      pliro_folders(sub ${root})
      list(APPEND dirs ${sub})
    endif()
  endforeach()
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()
