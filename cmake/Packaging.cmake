# What `cmake --install` lays out, and the .deb CPack makes of it. Folders come from GNUInstallDirs,
# so a packager chooses them (Debian puts games in /usr/games: -DCMAKE_INSTALL_BINDIR=games):
#   ${BINDIR}/hazardrun                          the game
#   ${DATADIR}/hazardrun/content                 its content (found from the binary, app/game_app.cpp)
#   ${DATADIR}/applications, icons, metainfo     desktop entry, icon (SVG and PNG sizes), AppStream
#   ${MANDIR}/man6/hazardrun.6.gz                the manual page, made from `hazardrun --help`
#   ${DOCDIR}                                    LICENSE, README.md, copyright and changelog
set(CMAKE_INSTALL_DOCDIR share/doc/hazardrun CACHE PATH "Documentation (LICENSE, README, copyright)")
include(GNUInstallDirs)

set(HR_APP_ID org.hazardrun.HazardRun)
set(HR_INSTALL_CONTENTDIR ${CMAKE_INSTALL_DATADIR}/hazardrun/content)
# The content folder as seen from the installed binary, compiled into the game, so any choice of
# folders keeps the installed tree working from any working folder (and movable as a whole).
file(RELATIVE_PATH HR_CONTENT_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/hazardrun/content)

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
if(TARGET hr_app_core)
  target_compile_definitions(hr_app_core PRIVATE HR_CONTENT_FROM_BINDIR="${HR_CONTENT_FROM_BINDIR}"
                             HR_VERSION="${PROJECT_VERSION}")
endif()
if(TARGET hazardrun)
  target_compile_definitions(hazardrun PRIVATE HR_VERSION="${PROJECT_VERSION}")
  install(TARGETS hazardrun RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # The manual page: the same text as --help, in man(7) form, gzipped as Debian ships them.
  set(man ${PROJECT_BINARY_DIR}/hazardrun.6.gz)
  add_custom_command(OUTPUT ${man}
    COMMAND ${CMAKE_COMMAND} -DHAZARDRUN=$<TARGET_FILE:hazardrun> -DOUT=${man}
            -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    DEPENDS hazardrun ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    COMMENT "Writing the manual page from hazardrun --help")
  add_custom_target(hazardrun_man ALL DEPENDS ${man})
  install(FILES ${man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endif()
# Test prefabs are for the tests run from the build tree; the game never loads them.
install(DIRECTORY ${HR_CONTENT_DIR}/ DESTINATION ${HR_INSTALL_CONTENTDIR}
  PATTERN "prefabs/test" EXCLUDE)

install(FILES ${packaging}/${HR_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${packaging}/${HR_APP_ID}.metainfo.xml ${PROJECT_BINARY_DIR}/${HR_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${HR_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging}/icons/hazardrun.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${packaging}/icons/hazardrun-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME hazardrun.png)
endforeach()

# Documentation: the licence as Debian's copyright file too, and the changelog gzipped as Debian
# wants it (best compression, no time stamp).
set(changelog ${PROJECT_BINARY_DIR}/changelog.gz)
execute_process(COMMAND gzip -9nc ${packaging}/changelog OUTPUT_FILE ${changelog} RESULT_VARIABLE gzip_status)
if(NOT gzip_status EQUAL 0)
  message(FATAL_ERROR "gzip ${packaging}/changelog: ${gzip_status}")
endif()
configure_file(${packaging}/copyright ${PROJECT_BINARY_DIR}/copyright COPYONLY)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_BINARY_DIR}/copyright
              ${changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# `cpack -G DEB` in a build folder: hazardrun_<version>_<arch>.deb under /usr. Configure with
# -DCMAKE_INSTALL_BINDIR=games for it (as the check preset does): a package in Debian's games
# section keeps its game in /usr/games.
set(CPACK_PACKAGE_NAME hazardrun)
set(CPACK_PACKAGE_VENDOR "The Hazard Run developers")
set(CPACK_PACKAGE_CONTACT "The Hazard Run developers <developers@hazardrun.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D driving game on obstacle courses of falling rocks and fire")
set(CPACK_PACKAGE_DESCRIPTION "Hazard Run is a single-player 3D driving game: thirty levels in
seven themes, each an obstacle course of falling rocks, fire columns, cranes,
rolling tyres and props that shatter, driven against the clock with one of
four cars.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://hazardrun.org/)
include(CPack)
