# Debian packages through CPack: `cpack -G DEB` in the build folder (README, "Packages") makes
#   kelvara       (this architecture)  the programs, the module link, kelvara.xml, the .desktop
#                                      entry, the manual pages
#   kelvara-data  (all)                the asset pack and the registry defaults naming it
# installed below /usr with XScreenSaver's folders. Binaries are stripped; library dependencies
# come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvara)
set(CPACK_PACKAGE_VENDOR "The Kelvara developers")
set(CPACK_PACKAGE_CONTACT "The Kelvara developers <kelvara@kelvara.example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install scripts write files naming the prefix: they must see /usr, not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program data)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KELVARA_MAKER_URL}")
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE "")

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME kelvara)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
# SDL opens the OpenGL library at run time, so dpkg-shlibdeps does not see it.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "kelvara-data (= ${PROJECT_VERSION}), libgl1")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SUGGESTS "xscreensaver | mate-screensaver | xfce4-screensaver | xsecurelock")
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION "arctic scene screensaver rendered in real time
A polar bear stands on a small ice floe that bobs on an animated sea, playing
its repertoire of actions; gulls wander over the water, icebergs drift by,
snow falls, and a light plane or a rescue helicopter crosses the sky every 40
seconds. It runs as a module of XScreenSaver, mate-screensaver,
xfce4-screensaver and xsecurelock, or on its own, with OpenGL or with its own
software renderer.")

set(CPACK_DEBIAN_DATA_PACKAGE_NAME kelvara-data)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DATA_PACKAGE_SECTION games)
set(CPACK_COMPONENT_DATA_DESCRIPTION "arctic scene screensaver rendered in real time - asset pack
The textures, models, meshes, lights and font of the Kelvara screensaver,
generated from its code at build time, and the registry defaults that name
the folder they are in.")
# Settings written for everyone with kelvara-config live in the pack's folder: removing the
# package takes them too, so nothing is left behind.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/doc/postrm ${CMAKE_BINARY_DIR}/debian-data/postrm COPYONLY)
set(CPACK_DEBIAN_DATA_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian-data/postrm)
set(CPACK_DEBIAN_DATA_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Debian wants a changelog in every package's documentation folder, compressed the Debian way.
install(FILES ${CMAKE_BINARY_DIR}/debian-data/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelvara COMPONENT program)
install(FILES ${CMAKE_BINARY_DIR}/debian-data/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelvara-data COMPONENT data)

include(CPack)
