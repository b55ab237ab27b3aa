# A Debian package of what `cmake --install` puts in place, under /usr (`make package`).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ravelstock)
set(CPACK_PACKAGE_VENDOR "The Ravelstock developers")
set(CPACK_PACKAGE_CONTACT "The Ravelstock developers <developers@ravelstock.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "memorise notes with reviews scheduled when they fall due")
set(CPACK_PACKAGE_DESCRIPTION
    "Ravelstock helps you memorise what you want to keep. Write short rich-text\n"
    "notes, pair them with a question if you like, file them in categories, and\n"
    "review them when they fall due: a scheduler in the manner of SM-2 decides\n"
    "when each note comes back.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The first packaging of each version; packaging/changelog.Debian names it.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# The same modes whatever the umask of whoever packs.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://ravelstock.org/")
# The libraries the program links (Qt 6 Core, Gui, Widgets, Charts, Hunspell and
# the C++ runtime, and for the metafile helper Qt 6 SVG, libwmf and libemf2svg)
# come from dpkg-shlibdeps; what Qt loads at run time and the spelling
# dictionaries the editor reads are named here.
find_program(DPKG_SHLIBDEPS_EXECUTABLE dpkg-shlibdeps)
if(DPKG_SHLIBDEPS_EXECUTABLE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(WARNING "dpkg-shlibdeps not found (package dpkg-dev): the package names no library dependencies")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland, hunspell-en-us, hunspell-de-de")

# What Debian asks of every package's documentation folder: the licence in its
# machine-readable form and the package's changelog.
include(${CMAKE_CURRENT_LIST_DIR}/InstallGzipped.cmake)
set(doc_folder ${CMAKE_INSTALL_DATADIR}/doc/ravelstock)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${doc_folder})
ravelstock_install_gzipped(${PROJECT_SOURCE_DIR}/packaging/changelog.Debian ${doc_folder})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/ravelstock.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ravelstock)
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog.Debian changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^ravelstock \\(${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}\\) ")
  message(WARNING "packaging/changelog.Debian does not begin with version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
endif()

include(CPack)
