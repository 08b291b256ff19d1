# Release.cmake: the DOS release, onbname-VERSION-dos.zip made by CPack, and SHA256SUMS beside it.
#
#   include(cmake/Release.cmake)      after the DOS programs' targets
#   ninja -C build release            builds the DOS programs and the texts, then packs
#
# The archive holds ONBNAME.COM, NNCHECK.COM and four DOS texts (CR LF):
# README.TXT (the manual, release/README.TXT), AUTOEXEC.TXT and CONFIG.TXT
# (the start-up lines the manual shows) and NETNAMES.DB (a sample names
# database). Every name is 8.3 and there is no folder inside, so the
# archive unpacks as it is onto a DOS disk. The texts are made in the top
# build folder beside the programs, where scripts/floppy.sh finds them. The
# version is the project's (project() in the top CMakeLists.txt), the one
# place it is written. SHA256SUMS, in sha256sum's format, lists the archive
# and each file in it: `sha256sum -c SHA256SUMS` in the build folder checks
# them all, and `sha256sum -c --ignore-missing SHA256SUMS` checks the
# archive before it is unpacked and its files after.
#
# The same file run with `cmake -P` (ONBNAME_SUMS_DIR and ONBNAME_SUMS_FILES
# set) writes SHA256SUMS; the release target calls it that way.

if(CMAKE_SCRIPT_MODE_FILE)
    set(sums "")
    foreach(name IN LISTS ONBNAME_SUMS_FILES)
        file(SHA256 "${ONBNAME_SUMS_DIR}/${name}" hash)
        string(APPEND sums "${hash}  ${name}\n")
    endforeach()
    file(WRITE "${ONBNAME_SUMS_DIR}/SHA256SUMS" "${sums}")
    message("${ONBNAME_SUMS_DIR}/SHA256SUMS:\n${sums}")
    return()
endif()

include_guard(GLOBAL)

set(ONBNAME_RELEASE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-dos")
set(ONBNAME_DOS_TEXT "${PROJECT_SOURCE_DIR}/cmake/dos_text.py")
set(ONBNAME_MANUAL "${PROJECT_SOURCE_DIR}/release/README.TXT")
set(ONBNAME_SAMPLE "${PROJECT_SOURCE_DIR}/release/NETNAMES.DB")
set(ONBNAME_DOS_TEXTS "${CMAKE_BINARY_DIR}/README.TXT" "${CMAKE_BINARY_DIR}/AUTOEXEC.TXT"
    "${CMAKE_BINARY_DIR}/CONFIG.TXT" "${CMAKE_BINARY_DIR}/NETNAMES.DB")
add_custom_command(
    OUTPUT ${ONBNAME_DOS_TEXTS}
    COMMAND "${Python3_EXECUTABLE}" "${ONBNAME_DOS_TEXT}" text "${ONBNAME_MANUAL}" "${CMAKE_BINARY_DIR}/README.TXT"
    COMMAND "${Python3_EXECUTABLE}" "${ONBNAME_DOS_TEXT}" autoexec "${ONBNAME_MANUAL}"
            "${CMAKE_BINARY_DIR}/AUTOEXEC.TXT"
    COMMAND "${Python3_EXECUTABLE}" "${ONBNAME_DOS_TEXT}" config "${ONBNAME_MANUAL}" "${CMAKE_BINARY_DIR}/CONFIG.TXT"
    COMMAND "${Python3_EXECUTABLE}" "${ONBNAME_DOS_TEXT}" text "${ONBNAME_SAMPLE}" "${CMAKE_BINARY_DIR}/NETNAMES.DB"
    DEPENDS "${ONBNAME_MANUAL}" "${ONBNAME_SAMPLE}" "${ONBNAME_DOS_TEXT}"
    COMMENT "DOS texts: README.TXT, AUTOEXEC.TXT, CONFIG.TXT, NETNAMES.DB"
    VERBATIM)
add_custom_target(dos_texts ALL DEPENDS ${ONBNAME_DOS_TEXTS})

install(FILES "${CMAKE_BINARY_DIR}/ONBNAME.COM" "${CMAKE_BINARY_DIR}/NNCHECK.COM" ${ONBNAME_DOS_TEXTS}
        DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "${ONBNAME_RELEASE_NAME}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "gives a Windows client PC its NetBIOS computer name at boot")
include(CPack)

add_custom_target(release
    COMMAND "${CMAKE_CPACK_COMMAND}" --config "${CMAKE_BINARY_DIR}/CPackConfig.cmake"
    COMMAND "${CMAKE_COMMAND}" "-DONBNAME_SUMS_DIR=${CMAKE_BINARY_DIR}"
            "-DONBNAME_SUMS_FILES=${ONBNAME_RELEASE_NAME}.zip;ONBNAME.COM;NNCHECK.COM;README.TXT;AUTOEXEC.TXT;CONFIG.TXT;NETNAMES.DB"
            -P "${CMAKE_CURRENT_LIST_FILE}"
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
    COMMENT "Release: ${ONBNAME_RELEASE_NAME}.zip and SHA256SUMS"
    VERBATIM)
add_dependencies(release onbname_com nncheck_com dos_texts)
