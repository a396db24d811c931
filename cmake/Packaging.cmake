# Installation into the standard places and a Debian package built by CPack.
include(GNUInstallDirs)

if(TARGET quindle)
    install(TARGETS quindle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/desktop/quindle.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/desktop/quindle.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
if(TARGET quindle-search)
    install(TARGETS quindle-search RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quindle)
set(CPACK_PACKAGE_VENDOR "Tarnwick Technologies")
set(CPACK_PACKAGE_CONTACT "Tarnwick Technologies <quindle@tarnwick-technologies.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fast desktop file search by name and content")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quindle)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# GIO tells content types apart only with the MIME database.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "shared-mime-info")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
