# cmake --install: the command, the library (shared and static), the public
# headers, the CMake package dbupdate (target dbupdate::dbupdate, and
# dbupdate::dbupdate_static) and the pkg-config module dbupdate. Both
# package files find the prefix from where they are, so an installed tree
# can move.
include(CMakePackageConfigHelpers)

install(TARGETS dbupdate RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS dbupdate_shared dbupdate_static EXPORT dbupdateTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/dbupdate DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/dbupdate)
install(EXPORT dbupdateTargets NAMESPACE dbupdate:: DESTINATION ${package_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/dbupdateConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/dbupdateConfig.cmake
                              INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/dbupdateConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/dbupdateConfig.cmake
              ${PROJECT_BINARY_DIR}/dbupdateConfigVersion.cmake
        DESTINATION ${package_dir})

# The .pc file lives in LIBDIR/pkgconfig: its prefix is that many folders up.
file(RELATIVE_PATH pc_to_prefix /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
configure_file(${PROJECT_SOURCE_DIR}/cmake/dbupdate.pc.in ${PROJECT_BINARY_DIR}/dbupdate.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dbupdate.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
