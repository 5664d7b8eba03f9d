# make deb: a Debian package of what make install puts under /usr. The library dependencies
# are read from the programs by dpkg-shlibdeps; only what they load at run time by name is
# listed here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mevrada)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Mevrada developers")
set(CPACK_PACKAGE_CONTACT "The Mevrada developers <${MEVRADA_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "visual MP3 editor that works without re-encoding")
# Lines of at most 80 characters, as the Debian control file wants them.
set(CPACK_PACKAGE_DESCRIPTION
    "Mevrada edits MPEG audio files (MP3, MP2) frame by frame: it cuts a file into
sections at frame boundaries, joins files, writes a fresh VBR header and ID3 v1
tags, changes the volume and fades by rewriting the global gain fields of
MPEG 1 Layer III frames, converts to WAV, catalogues folder trees into CSV
files and reprocesses whole trees in batch. Nothing is decoded and encoded
again, so nothing is lost.
.
The package holds the desktop program mevrada and the command-line tool
mevrada-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${MEVRADA_WEB_SITE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libout123 loads its sound output modules (ALSA, PulseAudio, ...) from the mpg123 package;
# without them the preview has no sound device.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS mpg123)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
