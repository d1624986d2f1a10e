# What cmake --install puts under the prefix, and the .deb CPack makes of it
# (scripts/package). Included from the top-level CMakeLists.txt.
set(PLEXARO_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(PLEXARO_GENERATED ${CMAKE_BINARY_DIR}/packaging)
set(PLEXARO_SCREENSHOT_URL
    https://raw.githubusercontent.com/zavrin/plexaro/main/docs/plexaro-window.png)

install(TARGETS plexaro-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page, compressed as Debian keeps them.
set(PLEXARO_MAN ${PLEXARO_GENERATED}/plexaro-cli.1.gz)
add_custom_command(OUTPUT ${PLEXARO_MAN}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PLEXARO_GENERATED}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/docs/plexaro-cli.1 > ${PLEXARO_MAN}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/plexaro-cli.1
  COMMENT "Compressing the manual page")
add_custom_target(plexaro-man ALL DEPENDS ${PLEXARO_MAN})
install(FILES ${PLEXARO_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_SOURCE_DIR}/docs/guide.html ${CMAKE_SOURCE_DIR}/docs/plexaro-window.png
  DESTINATION ${PLEXARO_DOCDIR})

# systemd looks for user units below the prefix's lib/, whatever LIBDIR is.
configure_file(${PLEXARO_PACKAGING}/plexaro-monitor.service.in
  ${PLEXARO_GENERATED}/plexaro-monitor.service @ONLY)
install(FILES ${PLEXARO_GENERATED}/plexaro-monitor.service DESTINATION lib/systemd/user)

if(TARGET plexaro)
  install(TARGETS plexaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Plexaro polls a search engine for the keywords of its monitoring configurations and\n"
  "shows the hits not seen before at the top of its list, with a sound and a desktop\n"
  "notification. plexaro-cli monitors the same configurations without a window.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Plexaro developers <zavrin@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PLEXARO_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
include(CPack)
