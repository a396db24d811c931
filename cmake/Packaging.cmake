# Installation into the standard places and a Debian package built by CPack. The desktop's files
# (menu entry, icons, metainfo, manual pages, completion) are installed by desktop/.
include(GNUInstallDirs)

if(TARGET quindle)
    install(TARGETS quindle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET quindle-search)
    install(TARGETS quindle-search RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The document extractor is started by the search, never by the user.
if(TARGET quindle-extract)
    install(TARGETS quindle-extract RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/quindle)
endif()
# A stripped install also drops the compiler's identification, as Debian's dh_strip does.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(program ${CMAKE_INSTALL_BINDIR}/quindle ${CMAKE_INSTALL_BINDIR}/quindle-search
                        ${CMAKE_INSTALL_LIBEXECDIR}/quindle/quindle-extract)
            set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${program}\")
            if(EXISTS \"\${file}\")
                execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"\${file}\"
                                COMMAND_ERROR_IS_FATAL ANY)
            endif()
        endforeach()
    endif()")

# The copyright file and the changelog where Debian keeps them; the package's version has no
# Debian revision, so its changelog is changelog.gz.
set(_docdir ${CMAKE_INSTALL_DATADIR}/doc/quindle)
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog _newest LIMIT_COUNT 1)
if(NOT _newest MATCHES "^quindle \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog does not begin with version ${PROJECT_VERSION}")
endif()
set(_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
    OUTPUT ${_changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
    COMMAND gzip -9n < ${PROJECT_SOURCE_DIR}/packaging/changelog > ${_changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
add_custom_target(quindle_changelog ALL DEPENDS ${_changelog})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${_changelog} DESTINATION ${_docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quindle)
set(CPACK_PACKAGE_VENDOR "Tarnwick Technologies")
set(CPACK_PACKAGE_CONTACT "Tarnwick Technologies <quindle@tarnwick-technologies.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fast desktop file search by name and content")
set(CPACK_PACKAGE_DESCRIPTION
    "Quindle searches a folder, with or without its subfolders, for the files whose
name holds a fragment and whose contents hold a text, with or without letter
case. Hits are listed while the search runs and the window never freezes.
Selecting a hit previews its matching lines, numbered; a hit can be opened,
shown in the file manager or have its properties shown, and the hit list or
the preview can be copied.

The same search runs in a terminal as quindle-search, whose output suits
scripts and xargs -0.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quindle)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# GIO tells content types apart only with the MIME database. Qt loads its platform plugins at run
# time, so the libraries' own dependencies leave them out and Qt only recommends them: the
# platform plugins (Wayland's too, for a session without an X server) and the SVG image and
# icon plugins for the icons are declared here, so that an install without recommends starts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "shared-mime-info, qt6-qpa-plugins, qt6-wayland, libqt6svg6")
# Qt's own translations put the standard dialogs (the folder dialog, the message boxes' buttons)
# in the window's language; without them those stay English, so they are only recommended.
# pdftotext (poppler-utils) gives the text of PDFs when documents are searched; without it a PDF
# is told as unreadable and everything else works.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n, poppler-utils")
# The installed programs carry no debugging symbols; directories are made as Debian expects.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
