# Helpers that give every module of ours the same warnings, layout and test labels.

# Adds each direct subfolder of `layer` that has a CMakeLists.txt, in sorted order.
function(hr_add_subdirectories layer)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Warnings for our own code; third-party headers come in as SYSTEM through imported targets.
# They are errors only where HR_WARNINGS_AS_ERRORS is on (the dev and check presets, and so CI): a
# compiler newer or older than ours warns differently, and a plain build must still succeed.
function(hr_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    -Wnon-virtual-dtor -Wno-missing-field-initializers)
  if(HR_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wshadow=local)
    # In a unity source every file of the batch is an included one, and GCC then warns about each
    # test fixture kept in an anonymous namespace.
    if(CMAKE_UNITY_BUILD)
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# hr_unity_skip(files...): sources of the current folder that stay out of unity batches, because
# they reuse a file-local name (a helper or constant in an anonymous namespace) that a neighbour
# in the same batch defines too.
function(hr_unity_skip)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# hr_library(name [EXCLUDE files...] DEPS ... PRIVATE_DEPS ...): a static library `hr_<name>` with
# alias `hr::<name>`, made of every .cpp under the module's folder (a new file needs no edit here)
# but those EXCLUDE names. DEPS are the modules and packages whose headers the module includes.
# Include paths are rooted at the repository, so code includes "engine/core/scene.h".
function(hr_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;EXCLUDE;DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(ARG_SOURCES)
    message(AUTHOR_WARNING "hr_library(${name}): SOURCES is not needed, every .cpp of the folder is used")
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
    list(APPEND sources ${ARG_SOURCES})
    list(REMOVE_DUPLICATES sources)
  endif()
  foreach(file ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  list(SORT sources)
  add_library(hr_${name} STATIC ${sources})
  add_library(hr::${name} ALIAS hr_${name})
  target_include_directories(hr_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(hr_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  hr_warnings(hr_${name})
endfunction()

# hr_test(name LABEL label SOURCES ... DEPS ... [SPLIT]): a GoogleTest executable registered with ctest.
# SPLIT registers each TEST of the sources as a ctest test of its own (name.Suite.Case), so a long
# test program's cases run in parallel and a failure names its case. Either way ${name}_TESTS in
# the caller's scope lists the ctest names, for set_tests_properties.
function(hr_test name)
  cmake_parse_arguments(ARG "SPLIT" "LABEL;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE HR_CONTENT_DIR="${HR_CONTENT_DIR}"
    HR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  hr_warnings(${name})
  if(ARG_SPLIT)
    include(GoogleTest)
    gtest_add_tests(TARGET ${name} SOURCES ${ARG_SOURCES} TEST_PREFIX "${name}."
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} TEST_LIST tests)
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(tests ${name})
  endif()
  set_tests_properties(${tests} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set(${name}_TESTS ${tests} PARENT_SCOPE)
endfunction()

# hr_bench(name SOURCES ... DEPS ...): a Google Benchmark executable (not run by ctest).
function(hr_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE HR_CONTENT_DIR="${HR_CONTENT_DIR}")
  hr_warnings(${name})
endfunction()
