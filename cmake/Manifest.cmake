# SPDX-License-Identifier: MIT
# lv_manifest(<target> LEVEL <asInvoker|requireAdministrator> [COMMON_CONTROLS]
#             [NAME <assembly name>]):
# an application manifest (RT_MANIFEST, resource 1) in the target's Windows program,
# from cmake/app.manifest.in. It names the execution level the program asks for, so
# that Windows neither guesses one (installer detection) nor virtualizes its writes
# to protected folders and keys; the Windows versions it was written for; system
# DPI awareness; and with COMMON_CONTROLS, version 6 of the common controls
# (themed dialogs). Does nothing outside Windows. tools/check-pe manifest reads it back.
function(lv_manifest target)
    if(NOT WIN32)
        return()
    endif()
    cmake_parse_arguments(M "COMMON_CONTROLS" "LEVEL;NAME" "" ${ARGN})
    if(NOT M_LEVEL MATCHES "^(asInvoker|requireAdministrator|highestAvailable)$")
        message(FATAL_ERROR "lv_manifest(${target}): LEVEL asInvoker, requireAdministrator or highestAvailable")
    endif()
    set(LV_MF_NAME ${target})
    if(M_NAME)
        set(LV_MF_NAME ${M_NAME})
    endif()
    set(LV_MF_LEVEL ${M_LEVEL})
    set(LV_MF_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
    set(LV_MF_DESCRIPTION "${LV_MF_NAME}, ${LV_PRODUCT_NAME}")
    set(LV_MF_DEPENDENCIES "")
    if(M_COMMON_CONTROLS)
        set(LV_MF_DEPENDENCIES [=[  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
                        processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
]=])
    endif()
    set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/app.manifest.in ${manifest} @ONLY)
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc)
    # 1 and 24: CREATEPROCESS_MANIFEST_RESOURCE_ID of type RT_MANIFEST.
    file(WRITE ${rc} "// The application manifest (cmake/Manifest.cmake).\n1 24 \"${manifest}\"\n")
    target_sources(${target} PRIVATE ${rc})
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${manifest})
endfunction()
