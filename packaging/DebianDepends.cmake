# Run by cpack -G DEB (CPACK_PRE_BUILD_SCRIPTS) once the package's files are
# staged: completes the package's Depends with the packages of the shared
# libraries that its executables and libraries link, as dpkg-shlibdeps finds
# them.
#
# CPack's own search (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) would do the same, but
# with it CMake 3.25 also writes postinst and postrm scripts that call
# ldconfig for any shared object below usr/lib, the private device libraries
# in usr/lib/norvel-config included. Those are loaded by the program from its
# run path, never through the library cache, so the package needs no
# maintainer scripts at all.

if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()

set(staged ${CPACK_TEMPORARY_DIRECTORY})
file(GLOB_RECURSE staged_files LIST_DIRECTORIES false "${staged}/*")
set(elf_files)
foreach(file IN LISTS staged_files)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        list(APPEND elf_files "${file}")
    endif()
endforeach()
if(NOT elf_files)
    message(FATAL_ERROR "DebianDepends: no ELF file among the staged files in ${staged}")
endif()

find_program(NORVEL_DPKG_SHLIBDEPS dpkg-shlibdeps REQUIRED)
# dpkg-shlibdeps wants to run in a source package: an empty debian/control is
# enough. It runs beside the staged tree, not in it, so that nothing of this
# reaches the package.
set(work ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps)
file(REMOVE_RECURSE "${work}")
file(WRITE "${work}/debian/control" "")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${NORVEL_DPKG_SHLIBDEPS} --ignore-missing-info -O ${elf_files}
    WORKING_DIRECTORY "${work}"
    OUTPUT_VARIABLE shlibdeps_output
    ERROR_VARIABLE shlibdeps_error
    RESULT_VARIABLE shlibdeps_result
    OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${work}")
if(NOT shlibdeps_result EQUAL 0 OR NOT shlibdeps_output MATCHES "^shlibs:Depends=(.+)$")
    message(FATAL_ERROR "DebianDepends: dpkg-shlibdeps failed (${shlibdeps_result}): "
        "${shlibdeps_error}${shlibdeps_output}")
endif()
set(found ${CMAKE_MATCH_1})

if(CPACK_DEBIAN_PACKAGE_DEPENDS)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${found}")
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${found}")
endif()
message(STATUS "DebianDepends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
