# SPDX-License-Identifier: MIT
# Manual pages of the three programs, written by hand (docs/man/*.1.in: sections
# as man-pages(7) orders them); tools/check-man-page holds each to its program's
# --help (tests/tools). Installed, compressed, in share/man/man1.
set(lv_man_dir ${CMAKE_CURRENT_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${lv_man_dir})
# The month of the build; SOURCE_DATE_EPOCH, when set, makes it reproducible.
string(TIMESTAMP LV_MAN_DATE "%B %Y" UTC)
set(lv_man_pages)
foreach(name LvLauncher LvSetup lvbridge-viewer-sim)
    set(source ${PROJECT_SOURCE_DIR}/docs/man/${name}.1.in)
    set(page ${lv_man_dir}/${name}.1)
    configure_file(${source} ${page} @ONLY)
    add_custom_command(OUTPUT ${page}.gz
        COMMAND gzip -9nkf ${page}
        DEPENDS ${page}
        COMMENT "Manual page ${name}(1)"
        VERBATIM)
    list(APPEND lv_man_pages ${page}.gz)
endforeach()
add_custom_target(lv_man_pages ALL DEPENDS ${lv_man_pages})
install(FILES ${lv_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Tools)
