# What cmake --install puts under the prefix, and the .deb CPack makes of it
# (scripts/package). Included from the top-level CMakeLists.txt.
set(PLEXARO_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(PLEXARO_GENERATED ${CMAKE_BINARY_DIR}/packaging)
set(PLEXARO_SCREENSHOT_URL
    https://raw.githubusercontent.com/zavrin/plexaro/main/docs/plexaro-window.png)

install(TARGETS plexaro-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages and the changelog, compressed as Debian keeps them.
set(PLEXARO_COMPRESSED)
function(plexaro_compress source name)
  set(output ${PLEXARO_GENERATED}/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PLEXARO_GENERATED}
    COMMAND gzip -9 -n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${name}")
  set(PLEXARO_COMPRESSED ${PLEXARO_COMPRESSED} ${output} PARENT_SCOPE)
endfunction()
plexaro_compress(${CMAKE_SOURCE_DIR}/docs/plexaro-cli.1 plexaro-cli.1)
plexaro_compress(${CMAKE_SOURCE_DIR}/docs/plexaro.1 plexaro.1)
plexaro_compress(${PLEXARO_PACKAGING}/changelog changelog)
add_custom_target(plexaro-docs ALL DEPENDS ${PLEXARO_COMPRESSED})
install(FILES ${PLEXARO_GENERATED}/plexaro-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The package's version is the project's: its changelog must have an entry for it.
file(STRINGS ${PLEXARO_PACKAGING}/changelog PLEXARO_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT PLEXARO_CHANGELOG_TOP MATCHES "^plexaro \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the first entry is not version ${PROJECT_VERSION}")
endif()

install(FILES ${CMAKE_SOURCE_DIR}/docs/guide.html ${CMAKE_SOURCE_DIR}/docs/plexaro-window.png
  ${PLEXARO_PACKAGING}/copyright ${PLEXARO_GENERATED}/changelog.gz
  DESTINATION ${PLEXARO_DOCDIR})

# systemd looks for user units below the prefix's lib/, whatever LIBDIR is.
configure_file(${PLEXARO_PACKAGING}/plexaro-monitor.service.in
  ${PLEXARO_GENERATED}/plexaro-monitor.service @ONLY)
install(FILES ${PLEXARO_GENERATED}/plexaro-monitor.service DESTINATION lib/systemd/user)

if(TARGET plexaro)
  install(TARGETS plexaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PLEXARO_GENERATED}/plexaro.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  configure_file(${PLEXARO_PACKAGING}/plexaro.desktop.in
    ${PLEXARO_GENERATED}/${PLEXARO_APP_ID}.desktop @ONLY)
  install(FILES ${PLEXARO_GENERATED}/${PLEXARO_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${PLEXARO_PACKAGING}/plexaro.metainfo.xml.in
    ${PLEXARO_GENERATED}/${PLEXARO_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${PLEXARO_GENERATED}/${PLEXARO_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  set(PLEXARO_ICON_THEME ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${PLEXARO_ICON_SVG} DESTINATION ${PLEXARO_ICON_THEME}/scalable/apps)
  foreach(size ${PLEXARO_ICON_SIZES})
    install(FILES ${PLEXARO_ICON_DIR}/plexaro-${size}.png
      DESTINATION ${PLEXARO_ICON_THEME}/${size}x${size}/apps RENAME plexaro.png)
  endforeach()
endif()

# The installed tree, checked as a package would hold it (needs every program built).
if(TARGET plexaro)
  add_test(NAME install_tree COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR}
    -DPREFIX=${CMAKE_INSTALL_PREFIX} -DAPP_ID=${PLEXARO_APP_ID}
    -DWORK=${CMAKE_BINARY_DIR}/install-test -P ${CMAKE_SOURCE_DIR}/tests/install/install_tree.cmake)
endif()

# The Debian package: dependencies from dpkg-shlibdeps, stripped programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plexaro)
set(CPACK_PACKAGE_VENDOR Zavrin)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "watch the web for new pages about chosen topics")
string(CONCAT CPACK_PACKAGE_DESCRIPTION  # lines under 80 characters
  "Plexaro polls a search engine for the keywords of its monitoring\n"
  "configurations and shows the hits not seen before at the top of its list,\n"
  "with a sound and a desktop notification. plexaro-cli monitors the same\n"
  "configurations without a window.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Plexaro developers <zavrin@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PLEXARO_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
include(CPack)
