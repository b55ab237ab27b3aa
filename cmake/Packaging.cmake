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

include(CPack)
