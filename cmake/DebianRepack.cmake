# SPDX-License-Identifier: MIT
# Run by cpack after each generator (CPACK_POST_BUILD_SCRIPTS). CPack gives a
# package with a library in /usr/lib a postinst and postrm that call ldconfig;
# Debian runs ldconfig through libc-bin's trigger instead (liblvbridge1 activates
# it), so each .deb is unpacked and built again without those two scripts, with
# a pkg-config file that names its prefix plainly and with programs and
# libraries stripped as dh_strip strips them.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    set(tree ${package}.tree)
    file(REMOVE_RECURSE ${tree})
    execute_process(COMMAND dpkg-deb -R ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
    # The pkg-config file of the archives finds its prefix from its own place
    # (${pcfiledir}/../..); the package's names /usr plainly, so that pkg-config
    # recognises -I/usr/include and -L/usr/lib as the system's and drops them.
    file(GLOB pcs ${tree}/usr/lib/pkgconfig/*.pc)
    foreach(pc IN LISTS pcs)
        file(READ ${pc} text)
        string(REGEX REPLACE "(^|\n)prefix=[^\n]*" "\\1prefix=/usr" text "${text}")
        file(WRITE ${pc} "${text}")
    endforeach()
    # What dh_strip leaves out of programs and libraries besides the symbols:
    # the compilers' .comment lines and the bare .note section.
    file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/usr/*)
    list(SORT members)
    set(sums "")
    foreach(member IN LISTS members)
        if(IS_SYMLINK ${tree}/${member})
            continue()
        endif()
        file(READ ${tree}/${member} magic LIMIT 4 HEX)
        if(magic STREQUAL "7f454c46")
            execute_process(COMMAND strip --remove-section=.comment --remove-section=.note
                ${tree}/${member} COMMAND_ERROR_IS_FATAL ANY)
        endif()
        file(MD5 ${tree}/${member} sum)
        string(APPEND sums "${sum}  ${member}\n")
    endforeach()
    # The files changed: DEBIAN/md5sums anew.
    file(WRITE ${tree}/DEBIAN/md5sums "${sums}")
    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build ${tree} ${package}
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${tree})
endforeach()
