# What `cmake --install` puts where, and the Debian package CPack makes of it.
# The program finds its data from its own folder (games/ -> share/sitework/),
# so an install works under any prefix and from any current folder.

set(SW_DATA_DIR share/sitework)
set(SW_GEN_DIST ${CMAKE_BINARY_DIR}/dist)

install(TARGETS sitework RUNTIME DESTINATION games)
install(DIRECTORY assets/ DESTINATION ${SW_DATA_DIR}/assets)
install(DIRECTORY ${SW_SOUNDS_DIR}/ DESTINATION ${SW_DATA_DIR}/sounds)
foreach(size 48 128 256)
  install(FILES ${SW_ICONS_DIR}/sitework-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME sitework.png)
endforeach()
install(FILES dist/sitework.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES dist/sitework.desktop DESTINATION share/applications)
install(FILES dist/com.example.sitework.metainfo.xml DESTINATION share/metainfo)

# Debian keeps manual pages and changelogs compressed, reproducibly (-n).
set(gz_files)
foreach(file sitework.6 changelog)
  add_custom_command(OUTPUT ${SW_GEN_DIST}/${file}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SW_GEN_DIST}
    COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${PROJECT_SOURCE_DIR}/dist/${file} ${SW_GEN_DIST}/${file}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/dist/${file}
    VERBATIM)
  list(APPEND gz_files ${SW_GEN_DIST}/${file}.gz)
endforeach()
add_custom_target(sw_dist ALL DEPENDS ${gz_files})
install(FILES ${SW_GEN_DIST}/sitework.6.gz DESTINATION share/man/man6)
install(FILES dist/copyright ${SW_GEN_DIST}/changelog.gz DESTINATION share/doc/sitework)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sitework)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Sitework developers <dev@sitework.example.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "construction machine game")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Drive and work construction machines in 3D: park in tight bays, roll and\npave roads, lift loads onto a growing house with the tower crane, the\nforklift and the telehandler, or push walls of blocks into the rubble zone\nwith the loader. Completed levels pay coins that buy machines.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://sitework.example.com/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Libraries from the binary; the font the game draws its text with besides.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
