# Installs Tarn as a desktop program and describes its Debian package (scripts/package.sh runs cpack).
include(GNUInstallDirs)

set(TARN_VERSION 0.1.0)
set(TARN_APP_ID org.example.tarn)
set(TARN_CONTACT "Tarn developers <tarn@example.org>")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS tarn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(PROGRAM tarn)
set(ICON tarn)
configure_file(share/tarn.desktop.in ${TARN_APP_ID}.desktop @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${TARN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES share/${TARN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128)
  install(FILES share/icons/hicolor/${size}x${size}/apps/tarn.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Debian wants the manual page and the changelog compressed with gzip -9n (no name, no time stamp).
set(docs ${CMAKE_CURRENT_BINARY_DIR}/packaging)
add_custom_command(
  OUTPUT ${docs}/tarn.1.gz ${docs}/changelog.Debian.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${docs}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/share/tarn.1 ${docs}/tarn.1
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/share/debian/changelog ${docs}/changelog.Debian
  COMMAND gzip -9nf ${docs}/tarn.1 ${docs}/changelog.Debian
  DEPENDS share/tarn.1 share/debian/changelog
  VERBATIM)
add_custom_target(tarn_package_docs ALL DEPENDS ${docs}/tarn.1.gz ${docs}/changelog.Debian.gz)
install(FILES ${docs}/tarn.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${docs}/changelog.Debian.gz share/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarn)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarn)
set(CPACK_PACKAGE_VERSION ${TARN_VERSION})
set(CPACK_PACKAGE_CONTACT ${TARN_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "gather audio and video files and copy them onto USB sticks")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tarn finds audio and video files in category folders or on removable drives\n"
    "and copies the ones ticked into a category folder or onto several USB sticks\n"
    "and memory cards at once. On a drive every file lands in a folder named after\n"
    "its extension, files already there are left alone, and no file is ever left\n"
    "half-written. The interface is in Simplified Chinese, or in English on an\n"
    "English desktop.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt and FFmpeg libraries (libavformat, libavcodec with LAME, libswresample, libavutil) come
# from the program's own links through shlibdeps; the window needs a CJK font, the drives UDisks2.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei, udisks2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
