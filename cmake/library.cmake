# The library a program embeds: the objects of every layer, once compiled,
# make libdbupdate.so (with the C interface) and libdbupdate.a. Its only
# include folder is include/; what it needs of SQLite and libsodium stays
# private to the shared one and comes with the static one.
get_property(layers GLOBAL PROPERTY DBUPDATE_LAYERS)
set(objects "")
foreach(layer IN LISTS layers)
  list(APPEND objects $<TARGET_OBJECTS:${layer}>)
endforeach()

add_library(dbupdate_shared SHARED ${objects})
add_library(dbupdate_static STATIC ${objects})
set_target_properties(dbupdate_shared PROPERTIES OUTPUT_NAME dbupdate EXPORT_NAME dbupdate
                      VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
set_target_properties(dbupdate_static PROPERTIES OUTPUT_NAME dbupdate EXPORT_NAME dbupdate_static)
foreach(library dbupdate_shared dbupdate_static)
  target_include_directories(${library} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                             $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${library} PUBLIC cxx_std_20)
  target_link_libraries(${library} PRIVATE PkgConfig::SQLITE3 PkgConfig::SODIUM)
endforeach()

# The names a program uses, inside this build as after find_package.
add_library(dbupdate::dbupdate ALIAS dbupdate_shared)
add_library(dbupdate::dbupdate_static ALIAS dbupdate_static)
