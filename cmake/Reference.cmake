# SPDX-License-Identifier: MIT
# The header's reference as HTML (docs/Doxyfile, the same pages `./lv docs` makes),
# built with the deliverables and installed beside the header as share/doc/lvbridge/html.
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
    message(WARNING "doxygen not found: the packages will lack the reference (share/doc/lvbridge/html)")
    return()
endif()
set(lv_reference_dir ${CMAKE_CURRENT_BINARY_DIR}/reference)
file(GLOB lv_reference_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
# Doxyfile's paths are relative to the source tree; only the output moves here.
# The protocol and link documents become pages of the reference (tools/reference-pages,
# with pandoc).
find_program(LV_PANDOC pandoc)
set(lv_reference_md_pages sh tools/reference-pages ${lv_reference_dir}/html)
if(NOT LV_PANDOC)
    message(WARNING "pandoc not found: the reference will lack its pages on the protocol and links")
    set(lv_reference_md_pages ${CMAKE_COMMAND} -E true)
endif()
add_custom_command(OUTPUT ${lv_reference_dir}/html/index.html
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${lv_reference_dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${lv_reference_dir}
    COMMAND sh -c "{ cat docs/Doxyfile; echo 'OUTPUT_DIRECTORY = ${lv_reference_dir}'; } | '${DOXYGEN_EXECUTABLE}' -"
    COMMAND ${lv_reference_md_pages}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/Doxyfile ${PROJECT_SOURCE_DIR}/include/lvbridge.h
            ${PROJECT_SOURCE_DIR}/tools/reference-pages ${lv_reference_pages}
    COMMENT "Reference of lvbridge.h (doxygen)"
    VERBATIM)
add_custom_target(lv_reference ALL DEPENDS ${lv_reference_dir}/html/index.html)
install(DIRECTORY ${lv_reference_dir}/html/ DESTINATION ${LV_DOC_DIR}/html
    COMPONENT Development)
