# Builds the .deb of the build folder with CPack and checks it as a packager would:
#   cmake -DBUILD_DIR=build -DWORK_DIR=scratch -P install_deb.cmake
# - lintian finds no error in it;
# - unpacked with dpkg-deb -x into a scratch folder (no root, no dpkg database), the desktop entry
#   and the AppStream metainfo pass desktop-file-validate and appstreamcli validate, the icon and
#   the manual page are there, and the unpacked game plays level 2 headless by the autopilot from
#   an unrelated working folder, on a fresh data folder.
cmake_minimum_required(VERSION 3.25)
foreach(var BUILD_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "install_deb.cmake: -D${var}=... is missing")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/root ${WORK_DIR}/elsewhere)

function(run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR}/elsewhere
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}: status ${rc}\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run("cpack" ${CMAKE_CPACK_COMMAND} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/pack)
file(GLOB debs ${WORK_DIR}/pack/hazardrun_*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages, not one hazardrun_*.deb:\n${out}")
endif()
list(GET debs 0 deb)

find_program(LINTIAN lintian)
if(LINTIAN)
  run("lintian ${deb}" ${LINTIAN} --fail-on error --suppress-tags-from-file /dev/null ${deb})
  message(STATUS "lintian:\n${out}")
else()
  message(WARNING "lintian is not installed (scripts/deps test installs it); the package check is skipped")
endif()

set(root ${WORK_DIR}/root)
run("dpkg-deb -x" dpkg-deb -x ${deb} ${root})
file(GLOB_RECURSE game LIST_DIRECTORIES false ${root}/usr/*/hazardrun)
list(FILTER game INCLUDE REGEX "/usr/(bin|games)/hazardrun$")
if(NOT game)
  message(FATAL_ERROR "the package holds no /usr/bin/hazardrun or /usr/games/hazardrun")
endif()
foreach(file share/applications/org.hazardrun.HazardRun.desktop share/metainfo/org.hazardrun.HazardRun.metainfo.xml
             share/icons/hicolor/scalable/apps/hazardrun.svg share/icons/hicolor/256x256/apps/hazardrun.png
             share/icons/hicolor/16x16/apps/hazardrun.png share/man/man6/hazardrun.6.gz
             share/doc/hazardrun/copyright share/hazardrun/content/config/game.json)
  if(NOT EXISTS ${root}/usr/${file})
    message(FATAL_ERROR "the package holds no /usr/${file}")
  endif()
endforeach()
run("desktop-file-validate" desktop-file-validate ${root}/usr/share/applications/org.hazardrun.HazardRun.desktop)
run("appstreamcli validate" appstreamcli validate --no-net
    ${root}/usr/share/metainfo/org.hazardrun.HazardRun.metainfo.xml)

run("the unpacked game's --version" ${CMAKE_COMMAND} -E env --unset=HAZARDRUN_CONTENT ${game} --version)
run("the unpacked game, level 2 by the autopilot"
    ${CMAKE_COMMAND} -E env --unset=HAZARDRUN_CONTENT TMPDIR=${WORK_DIR}
    ${game} --headless --autopilot --level 2 --fresh --quiet)
message(STATUS "${out}")
file(REMOVE_RECURSE ${WORK_DIR})
