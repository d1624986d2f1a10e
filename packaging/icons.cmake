# Renders packaging/plexaro.svg into the PNG sizes of the icon theme:
# PLEXARO_ICON_DIR/plexaro-<size>.png, listed in PLEXARO_ICON_PNGS.
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert (package librsvg2-bin) renders the program's icon; "
                      "scripts/install-deps installs it")
endif()
set(PLEXARO_ICON_SVG ${CMAKE_SOURCE_DIR}/packaging/plexaro.svg)
set(PLEXARO_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(PLEXARO_ICON_SIZES 16 22 24 32 48 64 128 256)
set(PLEXARO_ICON_PNGS "")
foreach(size ${PLEXARO_ICON_SIZES})
  set(png ${PLEXARO_ICON_DIR}/plexaro-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PLEXARO_ICON_DIR}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PLEXARO_ICON_SVG}
    DEPENDS ${PLEXARO_ICON_SVG}
    COMMENT "Rendering the ${size} px icon")
  list(APPEND PLEXARO_ICON_PNGS ${png})
endforeach()
