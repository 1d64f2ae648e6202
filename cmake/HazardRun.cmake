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
  endif()
endfunction()

# hr_library(name SOURCES ... DEPS ...): a static library `hr_<name>` with alias `hr::<name>`.
# Include paths are rooted at the repository, so code includes "engine/core/scene.h".
function(hr_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(hr_${name} STATIC ${ARG_SOURCES})
  add_library(hr::${name} ALIAS hr_${name})
  target_include_directories(hr_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(hr_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  hr_warnings(hr_${name})
endfunction()

# hr_test(name LABEL label SOURCES ... DEPS ...): a GoogleTest executable registered with ctest.
function(hr_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;DEPS" ${ARGN})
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
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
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
