# Installs the build tree into a scratch DESTDIR and checks what a package would hold:
#   cmake -DBUILD=<build dir> -DPREFIX=<install prefix> -DAPP_ID=<id> -DWORK=<scratch dir>
#         -P install_tree.cmake
# The menu entry and the AppStream metadata are checked by their own validators, and the
# installed programs must start.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${WORK} ${CMAKE_COMMAND} --install ${BUILD}
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(root ${WORK}${PREFIX})
set(expected
  bin/plexaro
  bin/plexaro-cli
  share/applications/${APP_ID}.desktop
  share/metainfo/${APP_ID}.metainfo.xml
  share/icons/hicolor/scalable/apps/plexaro.svg
  share/man/man1/plexaro-cli.1.gz
  share/man/man1/plexaro.1.gz
  share/doc/plexaro/guide.html
  share/doc/plexaro/plexaro-window.png
  share/doc/plexaro/copyright
  share/doc/plexaro/changelog.gz
  lib/systemd/user/plexaro-monitor.service)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/plexaro.png)
endforeach()
foreach(file ${expected})
  if(NOT EXISTS ${root}/${file})
    message(FATAL_ERROR "not installed: ${PREFIX}/${file}")
  endif()
endforeach()

# Nothing but those: no test programs, no fake search engine, no build leftovers.
file(GLOB_RECURSE installed RELATIVE ${root} ${root}/*)
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "the tree differs:\n  installed: ${installed}\n  expected:  ${expected}")
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}):\n${out}")
  endif()
endfunction()

run(desktop-file-validate ${root}/share/applications/${APP_ID}.desktop)
run(appstreamcli validate --no-net --pedantic ${root}/share/metainfo/${APP_ID}.metainfo.xml)
run(${root}/bin/plexaro-cli --help)
run(${root}/bin/plexaro --help)

file(READ ${root}/lib/systemd/user/plexaro-monitor.service unit)
if(NOT unit MATCHES "ExecStart=${PREFIX}/bin/plexaro-cli monitor --dir %h/.local/share/plexaro")
  message(FATAL_ERROR "the user unit does not run the installed plexaro-cli:\n${unit}")
endif()
file(REMOVE_RECURSE ${WORK})
