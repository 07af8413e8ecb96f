# Installation beyond the programs and libraries, and the Debian packages built from it.
#
#   cmake --install build [--prefix P]     the station, the libraries, db/, the receivers' udev
#                                          rules, the systemd user unit, the kiosk's system unit,
#                                          the config template
#   (cd build && cpack -G DEB)             oxletsync_<version>_<arch>.deb and
#                                          oxletsync-simulator_<version>_<arch>.deb
#
# Two components: "station" (everything a centre installs) and "simulator" (tarnwave-sim and
# its scenarios, for demos and tests). Paths that systemd and udev must find are relative to the
# prefix (P/lib/udev/rules.d, P/lib/systemd/user, P/lib/systemd/system), which both read for /usr
# and /usr/local.

set(oxlet_packaging ${PROJECT_SOURCE_DIR}/packaging)

install(FILES ${oxlet_packaging}/60-oxletsync-receivers.rules ${oxlet_packaging}/61-oxletsync-ftdi-bridge.rules
        DESTINATION lib/udev/rules.d COMPONENT station)
install(FILES ${oxlet_packaging}/station.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/oxletsync
        RENAME station.conf.example COMPONENT station)
install(FILES ${PROJECT_SOURCE_DIR}/docs/operating.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT station)

# The units name the program where this installation puts it, which is known only when
# installing (cmake --install --prefix, or cpack's /usr): the user unit for a graphical session,
# and the system unit of the kiosk session under cage.
install(CODE "
  set(bindir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(docdir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
  foreach(pair \"oxletsync.service.in:user/oxletsync.service\"
               \"oxletsync-kiosk.service.in:system/oxletsync-kiosk.service\")
    string(REPLACE \":\" \";\" pair \"\${pair}\")
    list(GET pair 0 source)
    list(GET pair 1 destination)
    file(READ \"${oxlet_packaging}/\${source}\" unit)
    string(REPLACE \"@BINDIR@\" \"\${bindir}\" unit \"\${unit}\")
    string(REPLACE \"@DOCDIR@\" \"\${docdir}\" unit \"\${unit}\")
    set(target \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/\${destination}\")
    message(STATUS \"Installing: \${target}\")
    file(WRITE \"\${target}\" \"\${unit}\")
  endforeach()
" COMPONENT station)

# The station config: /etc/oxletsync/station.conf for a system installation (/usr, /usr/local),
# P/etc/oxletsync/station.conf under any other prefix. Mode 0640 (it will hold passwords), and an
# existing config is never overwritten.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\" OR CMAKE_INSTALL_PREFIX STREQUAL \"/usr/local\")
    set(confdir \"/etc/oxletsync\")
  else()
    set(confdir \"\${CMAKE_INSTALL_PREFIX}/etc/oxletsync\")
  endif()
  # file(INSTALL) puts DESTDIR in front of the destination by itself.
  if(EXISTS \"\$ENV{DESTDIR}\${confdir}/station.conf\")
    message(STATUS \"Keeping: \$ENV{DESTDIR}\${confdir}/station.conf\")
  else()
    file(INSTALL \"${oxlet_packaging}/station.conf\" DESTINATION \"\${confdir}\"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
  endif()
" COMPONENT station)

# --- Debian packages ----------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME oxletsync)
set(CPACK_PACKAGE_VENDOR "Oxlet")
set(CPACK_PACKAGE_CONTACT "Oxlet station maintainers <station@oxlet.example>")
# The station's own version (oxletsync --version).
set(CPACK_PACKAGE_VERSION 1.30.0)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Oxlet station: members synchronise their Oxlet with their training programme")
# Files outside the prefix (/etc/oxletsync) need the DESTDIR mechanism, which installs under
# CPACK_INSTALL_PREFIX.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL station simulator)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_STATION_PACKAGE_NAME oxletsync)
set(CPACK_DEBIAN_STATION_DESCRIPTION
  "Oxlet station\n The self-service station at which members of a training centre synchronise their\n Oxlet with the training programme in the centre's MariaDB/MySQL database, with the\n receiver library rtxTarnwave32 and the two legacy receiver libraries.")
# The database driver and the fonts are loaded at run time, so shlibdeps cannot see them; the
# postinst creates the group and the kiosk user with adduser.
set(CPACK_DEBIAN_STATION_PACKAGE_DEPENDS "libqt6sql6-mysql, fonts-liberation2, adduser")
# The kiosk session's compositor, the Qt platform the station uses under it, chvt: recommended,
# not required, since the station also runs as a window in a desktop session (demos, development,
# a centre's own display manager); apt installs recommendations unless told not to.
set(CPACK_DEBIAN_STATION_PACKAGE_RECOMMENDS "cage, qt6-wayland, xwayland, kbd")
set(CPACK_DEBIAN_STATION_PACKAGE_SUGGESTS "oxletsync-simulator, mariadb-server")
set(CPACK_DEBIAN_STATION_PACKAGE_CONTROL_EXTRA "${oxlet_packaging}/postinst;${oxlet_packaging}/conffiles")
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_NAME oxletsync-simulator)
set(CPACK_DEBIAN_SIMULATOR_DESCRIPTION
  "Oxlet receiver simulator\n tarnwave-sim plays a Tarnwave receiver and an Oxlet on a pseudo-terminal, for\n demonstrations and tests of the Oxlet station without hardware.")
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_STATION_DISPLAY_NAME "Oxlet station")
set(CPACK_COMPONENT_SIMULATOR_DISPLAY_NAME "Receiver simulator")
include(CPack)
