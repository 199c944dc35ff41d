# How fast the project builds: sources compiled in batches, the heaviest
# headers precompiled, and a fast linker. Everything here applies to every
# target the project defines, modules, programs and test executables alike.
#
#   ORVEL_UNITY           compile each target's sources in batches (unity
#                         builds); on by default, since a file-by-file build
#                         of the whole project costs many times the CPU.
#   ORVEL_UNITY_BATCH     sources per batch
#   ORVEL_UNITY_SEPARATE  sources kept out of the batches because their
#                         file-local names clash with another's;
#                         scripts/batched.sh finds them
#   ORVEL_PCH             precompile the JSON, fmt and GoogleTest headers and
#                         the common standard ones, once for the libraries
#                         and programs and once for the tests
#   ORVEL_FAST_LINKER     link with lld, or else gold, when it is installed
option(ORVEL_UNITY "Compile each target's sources in batches" ON)
set(ORVEL_UNITY_BATCH 16 CACHE STRING "Sources per batch when ORVEL_UNITY is on")
set(ORVEL_UNITY_SEPARATE "" CACHE STRING "Sources compiled on their own when ORVEL_UNITY is on")
# The sources known to clash with another in a batch, relative to the source
# folder, are always compiled on their own, so a plain build batches too.
include(OrvelUnitySeparate OPTIONAL)
foreach(relative IN LISTS ORVEL_UNITY_KNOWN_SEPARATE)
  list(APPEND ORVEL_UNITY_SEPARATE "${CMAKE_SOURCE_DIR}/${relative}")
endforeach()
option(ORVEL_PCH "Precompile the heaviest headers" ON)
option(ORVEL_FAST_LINKER "Link with lld or gold when installed" ON)

if(ORVEL_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${ORVEL_UNITY_BATCH})
endif()

if(ORVEL_FAST_LINKER)
  include(CheckLinkerFlag)
  foreach(linker lld gold)
    check_linker_flag(CXX -fuse-ld=${linker} ORVEL_LINKS_WITH_${linker})
    if(ORVEL_LINKS_WITH_${linker})
      add_link_options(-fuse-ld=${linker})
      break()
    endif()
  endforeach()
endif()

# Every target defined in `dir` and the folders below it.
function(orvel_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    orvel_targets_below("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

set(orvel_standard_headers <algorithm> <array> <chrono> <cstdint> <functional> <map> <memory> <mutex>
    <optional> <set> <string> <string_view> <unordered_map> <utility> <variant> <vector>)

# Puts a target's sources in batches by their place in the target's list,
# so that setting one apart (ORVEL_UNITY_SEPARATE) changes only its own
# batch and leaves the others, already compiled, as they were.
function(orvel_batch_sources target)
  get_target_property(unity ${target} UNITY_BUILD)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  if(NOT unity OR NOT sources)
    return()
  endif()
  set(index 0)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<" OR NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${dir}/${source}")
    endif()
    math(EXPR batch "${index} / ${ORVEL_UNITY_BATCH}")
    math(EXPR index "${index} + 1")
    if(source IN_LIST ORVEL_UNITY_SEPARATE)
      set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    else()
      set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "batch${batch}")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
endfunction()

# Whether `target` links Qt, itself or through what it links: Qt's code is
# built position-independent, which a shared precompiled header is not.
function(orvel_links_qt target out)
  set(queue ${target})
  set(seen "")
  while(queue)
    list(POP_FRONT queue item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt[0-9]*::")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(TARGET ${item})
      get_target_property(direct ${item} LINK_LIBRARIES)
      get_target_property(passed ${item} INTERFACE_LINK_LIBRARIES)
      foreach(lib IN LISTS direct passed)
        if(lib AND NOT lib MATCHES "-NOTFOUND$|\\$<")
          list(APPEND queue ${lib})
        endif()
      endforeach()
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Called once every target exists. Targets that set their own precompiled
# headers, and those that use Qt (other flags), are left alone; so is the
# fuzz build, which precompiles its own.
function(orvel_speed_up_targets)
  orvel_targets_below("${CMAKE_SOURCE_DIR}" targets)
  if(ORVEL_UNITY)
    foreach(target IN LISTS targets)
      orvel_batch_sources(${target})
    endforeach()
  endif()
  if(NOT ORVEL_PCH OR ORVEL_BUILD_FUZZERS)
    return()
  endif()

  set(source "${CMAKE_BINARY_DIR}/OrvelPrecompiled.cpp")
  file(CONFIGURE OUTPUT "${source}" CONTENT "// The precompiled headers are built with this empty source.\n")
  add_library(OrvelPrecompiled OBJECT "${source}")
  target_link_libraries(OrvelPrecompiled PRIVATE nlohmann_json::nlohmann_json fmt::fmt)
  target_compile_options(OrvelPrecompiled PRIVATE -pthread)
  target_precompile_headers(OrvelPrecompiled PRIVATE <nlohmann/json.hpp> <fmt/format.h> ${orvel_standard_headers})
  set(test_pch OrvelPrecompiled)
  if(ORVEL_BUILD_TESTS)
    find_package(GTest QUIET)
  endif()
  if(TARGET GTest::gtest)
    add_library(OrvelTestPrecompiled OBJECT "${source}")
    target_link_libraries(OrvelTestPrecompiled PRIVATE nlohmann_json::nlohmann_json fmt::fmt GTest::gtest GTest::gmock)
    target_compile_options(OrvelTestPrecompiled PRIVATE -pthread)
    target_precompile_headers(OrvelTestPrecompiled PRIVATE <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>
      <fmt/format.h> ${orvel_standard_headers})
    set(test_pch OrvelTestPrecompiled)
  endif()

  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(imported ${target} IMPORTED)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(moc ${target} AUTOMOC)
    get_target_property(dir ${target} SOURCE_DIR)
    if(imported OR own OR reused OR moc OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    orvel_links_qt(${target} qt)
    if(qt)
      continue()
    endif()
    # Libraries that need threads bring -pthread to what links them; every
    # user of the shared headers gets it, as the headers were built with it.
    target_compile_options(${target} PRIVATE -pthread)
    if(dir MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
      target_precompile_headers(${target} REUSE_FROM ${test_pch})
    else()
      target_precompile_headers(${target} REUSE_FROM OrvelPrecompiled)
    endif()
  endforeach()
endfunction()

# Called after orvel_speed_up_targets.
function(orvel_plain_test_code)
  orvel_targets_below("${CMAKE_SOURCE_DIR}" targets)
  # The tests' own code is compiled without the sanitizers (they still link
  # them, and every library under test is instrumented): that takes a third
  # off the cost of compiling the tests.
  if(ORVEL_SANITIZE AND NOT ORVEL_SANITIZE_TEST_CODE)
    foreach(target IN LISTS targets ITEMS OrvelTestPrecompiled)
      if(NOT TARGET ${target})
        continue()
      endif()
      get_target_property(dir ${target} SOURCE_DIR)
      if(NOT target STREQUAL "OrvelTestPrecompiled" AND NOT dir MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
        continue()
      endif()
      get_target_property(options ${target} COMPILE_OPTIONS)
      if(options)
        list(REMOVE_ITEM options -fsanitize=address,undefined -fno-sanitize-recover=undefined)
        set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${options}")
      endif()
    endforeach()
  endif()
endfunction()
