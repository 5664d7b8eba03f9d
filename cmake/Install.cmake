# make install: the programs, the help pages, the desktop entry, icons and AppStream metainfo,
# the manual pages and the bash completion, in the folders GNUInstallDirs names under the prefix
# (/usr/local by default, /usr in the Debian package).

set(MEVRADA_APP_ID org.mevrada.Mevrada)
set(MEVRADA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/mevrada)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS mevrada-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages, compressed as Debian ships them (gzip -n: no name or time stamp inside).
set(manuals mevrada-cli.1)
if(TARGET mevrada)
    list(APPEND manuals mevrada.1)
endif()
set(compressed)
foreach(page IN LISTS manuals)
    configure_file(${packaging}/man/${page} ${generated}/man/${page} @ONLY)
    add_custom_command(OUTPUT ${generated}/man/${page}.gz
        COMMAND gzip -9 -n -c ${page} > ${page}.gz
        DEPENDS ${generated}/man/${page}
        WORKING_DIRECTORY ${generated}/man
        VERBATIM)
    list(APPEND compressed ${generated}/man/${page}.gz)
endforeach()
add_custom_target(mevrada_manuals ALL DEPENDS ${compressed})
install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${packaging}/mevrada-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME mevrada-cli)

# The Debian package's documentation: the copyright notice and the change log.
configure_file(${packaging}/copyright ${generated}/copyright @ONLY)
configure_file(${packaging}/changelog ${generated}/changelog @ONLY)
add_custom_command(OUTPUT ${generated}/changelog.gz
    COMMAND gzip -9 -n -c changelog > changelog.gz
    DEPENDS ${generated}/changelog
    WORKING_DIRECTORY ${generated}
    VERBATIM)
add_custom_target(mevrada_changelog ALL DEPENDS ${generated}/changelog.gz)
install(FILES ${generated}/copyright ${generated}/changelog.gz DESTINATION ${MEVRADA_DOC_DIR})

if(TARGET mevrada)
    install(TARGETS mevrada RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/help/ DESTINATION ${MEVRADA_HELP_DIR})
    install(FILES ${packaging}/${MEVRADA_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    configure_file(${packaging}/${MEVRADA_APP_ID}.metainfo.xml
                   ${generated}/${MEVRADA_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${generated}/${MEVRADA_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${packaging}/icons/mevrada.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    foreach(size 48 128 256)
        install(FILES ${packaging}/icons/mevrada-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME mevrada.png)
    endforeach()
endif()

# make uninstall (in the Makefile) runs cmake/Uninstall.cmake on the list of installed files.
