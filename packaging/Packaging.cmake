# Debian packages, built with `cpack -G DEB` in the build directory after the programs are built:
#   pelmora         the desktop client with its desktop entry, icon and AppStream metadata
#   pelmora-server  pelmora-server and pelmoractl, the systemd unit and the maintainer scripts that set them up
# Tests and benchmarks are not installed, so installing (and packaging) needs only the three programs: build them
# with `cmake --build build --target pelmora pelmora-server pelmoractl` (or the `deb` target, which does both).
include(GNUInstallDirs)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(PELMORA_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

# Client: desktop integration.
install(FILES ${PELMORA_PACKAGING_DIR}/pelmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT client)
install(FILES ${PELMORA_PACKAGING_DIR}/io.pelmora.Pelmora.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT client)
foreach(size 16 24 32 48 64 128 256)
    install(FILES ${PELMORA_PACKAGING_DIR}/icons/pelmora-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME pelmora.png COMPONENT client)
endforeach()
install(FILES ${PELMORA_PACKAGING_DIR}/icons/pelmora.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT client)

# Server: the unit and the configuration the postinst script copies to /etc/pelmora when none exists.
install(FILES ${PELMORA_PACKAGING_DIR}/server/pelmora-server.service DESTINATION lib/systemd/system COMPONENT server)
install(FILES ${PELMORA_PACKAGING_DIR}/server/server.ini DESTINATION ${CMAKE_INSTALL_DATADIR}/pelmora-server
        COMPONENT server)

set(CPACK_PACKAGE_NAME pelmora)
set(CPACK_PACKAGE_VENDOR "Pelmora")
set(CPACK_PACKAGE_CONTACT "Pelmora packages <packages@pelmora.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL client server)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# Dependencies the loader cannot see (dpkg-shlibdeps adds the linked libraries): Qt's SQL drivers and TLS backend
# are plugins, libssl is opened at run time by that backend.
set(PELMORA_RUNTIME_PLUGINS "libqt6sql6-sqlite, libqt6sql6-psql, libssl3")

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME pelmora)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION office)
set(CPACK_DEBIAN_CLIENT_DESCRIPTION
    "office document management client
Keeps an office's documents in one database (SQLite or PostgreSQL): personal
and public folders, versions, sharing, templates, messages and an operation
log. Documents are edited in LibreOffice through its UNO bridge.")
# LibreOffice and python3-uno edit the documents (the bridge script runs on the system's python3); the CJK font
# draws the Chinese windows; Qt's translations give its standard dialogs the client's language; libsecret is how
# the secret store reaches the desktop's keyring; xdg-utils opens files LibreOffice does not handle; poppler draws
# the detail panel's previews of PDF and Office documents.
set(PELMORA_CLIENT_DEPENDS
    "${PELMORA_RUNTIME_PLUGINS}, qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk, python3, python3-uno, \
libreoffice-writer, libreoffice-calc, libreoffice-impress, libreoffice-draw, xdg-utils, poppler-utils")
if(Qt6Keychain_FOUND)
    string(APPEND PELMORA_CLIENT_DEPENDS ", libsecret-1-0")
endif()
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "${PELMORA_CLIENT_DEPENDS}")
# qt6-image-formats-plugins: Qt's TIFF and WebP readers, for the previews of such images.
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS
    "libreoffice-l10n-zh-cn, gnome-keyring, qt6-wayland, qt6-image-formats-plugins")
set(CPACK_DEBIAN_CLIENT_PACKAGE_SUGGESTS "pelmora-server")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME pelmora-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_DESCRIPTION
    "office document management server and operator tool
pelmora-server hands the Pelmora clients their database settings and serves
the office's web portal, over TLS, as a systemd service running under its own
account. pelmoractl creates and checks databases, manages accounts and writes
the server's configuration.")
# openssl and adduser serve the postinst script; unzip opens Office packages for the indexer; pg_dump
# (postgresql-client) takes PostgreSQL backups.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "${PELMORA_RUNTIME_PLUGINS}, openssl, adduser, unzip")
# The indexer reads PDF through poppler, scanned pages through tesseract and old binary Office files (.doc, .xls,
# .ppt) through a headless LibreOffice when they are installed.
set(CPACK_DEBIAN_SERVER_PACKAGE_RECOMMENDS
    "postgresql-client, poppler-utils, tesseract-ocr, tesseract-ocr-chi-sim, tesseract-ocr-eng, libreoffice-writer, \
libreoffice-calc, libreoffice-impress")
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "postgresql")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    "${PELMORA_PACKAGING_DIR}/server/postinst;${PELMORA_PACKAGING_DIR}/server/prerm;${PELMORA_PACKAGING_DIR}/server/postrm")

include(CPack)

# `cmake --build build --target deb`: the programs, then both packages.
add_custom_target(
    deb
    COMMAND ${CMAKE_CPACK_COMMAND} -G DEB
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DEPENDS pelmora pelmora-server pelmoractl
    COMMENT "Building the Debian packages"
    USES_TERMINAL)
