# Installs the build into a scratch prefix and checks the result:
#   cmake -DBUILD_DIR=build -DWORK_DIR=scratch -DCONTENT_DIR=content -DBINDIR=bin -P install_layout.cmake
# - the manifest holds BINDIR/hazardrun and every shipped content file under share/hazardrun/content,
#   besides only the desktop entry, metainfo, icons, manual page and documentation, and none of
#   the test prefabs;
# - the installed binary, started from an unrelated working folder, loads the installed content.
cmake_minimum_required(VERSION 3.25)
foreach(var BUILD_DIR WORK_DIR CONTENT_DIR BINDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "install_layout.cmake: -D${var}=... is missing")
  endif()
endforeach()

set(prefix ${WORK_DIR}/prefix)
set(content ${prefix}/share/hazardrun/content)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/elsewhere)

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install: status ${rc}\n${out}")
endif()

# The manifest cmake --install leaves in the build folder lists every file it installed.
file(STRINGS ${BUILD_DIR}/install_manifest.txt installed)
set(problems "")
foreach(path ${installed})
  file(RELATIVE_PATH rel ${prefix} ${path})
  if(NOT rel STREQUAL "${BINDIR}/hazardrun" AND NOT rel MATCHES "^share/(hazardrun/content|applications|metainfo|icons/hicolor|man/man6|doc/hazardrun)/")
    string(APPEND problems "  installed outside the game's folders: ${rel}\n")
  endif()
  if(rel MATCHES "/prefabs/test/")
    string(APPEND problems "  test prefab installed: ${rel}\n")
  endif()
endforeach()
if(NOT "${prefix}/${BINDIR}/hazardrun" IN_LIST installed)
  string(APPEND problems "  ${BINDIR}/hazardrun is not installed\n")
endif()
file(GLOB_RECURSE shipped RELATIVE ${CONTENT_DIR} ${CONTENT_DIR}/*)
foreach(rel ${shipped})
  if(NOT rel MATCHES "^prefabs/test/" AND NOT "${content}/${rel}" IN_LIST installed)
    string(APPEND problems "  content/${rel} is not installed\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "install layout:\n${problems}")
endif()

# Started from another folder, with no override, the binary must pick the installed content.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=HAZARDRUN_CONTENT
                        ${prefix}/${BINDIR}/hazardrun --headless --frames 2 --data-dir ${WORK_DIR}/data --quiet
                WORKING_DIRECTORY ${WORK_DIR}/elsewhere
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installed hazardrun --headless --frames 2: status ${rc}\n${out}")
endif()
file(READ ${WORK_DIR}/data/hazardrun.log log)
if(NOT log MATCHES "content folder: ([^\n]*)")
  message(FATAL_ERROR "the installed game's log names no content folder:\n${log}")
endif()
set(used ${CMAKE_MATCH_1})
file(REAL_PATH ${used} used_real)
file(REAL_PATH ${content} content_real)
if(NOT used_real STREQUAL content_real)
  message(FATAL_ERROR "the installed game loaded ${used}, not the installed content ${content}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "installed layout and content lookup: fine")
