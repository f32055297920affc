# Installs the build into a fresh prefix and builds the example programs
# against that prefix alone, with find_package and with pkg-config; each then
# updates a database made by the sqlite3 shell, and the installed command
# confirms the target then matches the reference (a second run changes
# nothing). Run as:
#   cmake -DBUILD=<build dir> -DSOURCE=<source dir> -DWORK=<scratch dir>
#         -DCXX=<c++ compiler> -DCC=<c compiler> -P install_test.cmake
cmake_minimum_required(VERSION 3.21)
foreach(var BUILD SOURCE WORK CXX CC)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not set")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})

# Only the public folder is installed as headers.
file(GLOB include_folders RELATIVE ${prefix}/include ${prefix}/include/*)
if(NOT include_folders STREQUAL "dbupdate")
  message(FATAL_ERROR "installed include folders: ${include_folders}")
endif()
file(GLOB_RECURSE pc_file ${prefix}/*/dbupdate.pc)
file(GLOB_RECURSE shared_library ${prefix}/*/libdbupdate.so)
if(NOT pc_file OR NOT shared_library OR NOT EXISTS ${prefix}/bin/dbupdate)
  message(FATAL_ERROR "missing: dbupdate.pc '${pc_file}', libdbupdate.so '${shared_library}'")
endif()
get_filename_component(libdir ${shared_library} DIRECTORY)

# find_package, through the example's own CMake project.
run(${CMAKE_COMMAND} -S ${SOURCE}/example/embed -B ${WORK}/with-cmake -G Ninja
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${CC})
run(${CMAKE_COMMAND} --build ${WORK}/with-cmake)

# pkg-config, by hand as a Makefile would.
get_filename_component(pc_dir ${pc_file} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
run(pkg-config --cflags --libs dbupdate)
separate_arguments(flags UNIX_COMMAND "${run_output}")
file(MAKE_DIRECTORY ${WORK}/with-pkg-config)
run(${CXX} -std=c++20 ${SOURCE}/example/embed/embed.cc ${flags} -o ${WORK}/with-pkg-config/embed)
run(${CC} ${SOURCE}/example/embed/embed.c ${flags} -o ${WORK}/with-pkg-config/embed_c)

set(ENV{LD_LIBRARY_PATH} ${libdir})
foreach(program with-cmake/embed with-cmake/embed_static with-cmake/embed_c
                with-pkg-config/embed with-pkg-config/embed_c)
  string(REPLACE "/" "-" name ${program})
  set(dir ${WORK}/files/${name})
  file(MAKE_DIRECTORY ${dir})
  run(sqlite3 ${dir}/shop.db ".read ${SOURCE}/example/shop-v1.sql")
  run(sqlite3 ${dir}/reference.db ".read ${SOURCE}/example/shop-v2.sql")
  run(${WORK}/${program} ${dir}/reference.db ${dir}/shop.db)
  foreach(expected "Database structure updated." "AddedTables 1" "DeletedTables 1")
    string(FIND "${run_output}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${program}: no '${expected}' in:\n${run_output}")
    endif()
  endforeach()
  set(tables "SELECT group_concat(name) FROM (SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'MSys%' ORDER BY name)")
  run(sqlite3 ${dir}/shop.db "${tables}")
  set(updated "${run_output}")
  run(sqlite3 ${dir}/reference.db "${tables}")
  if(NOT updated STREQUAL run_output)
    message(FATAL_ERROR "${program}: tables ${updated} where the reference has ${run_output}")
  endif()
  run(${prefix}/bin/dbupdate --json ${dir}/reference.db ${dir}/shop.db)
  string(FIND "${run_output}" "\"AddedTables\": 0" unchanged)
  if(unchanged EQUAL -1)
    message(FATAL_ERROR "${program}: a second run still changed something:\n${run_output}")
  endif()
endforeach()
message("installed, built with find_package and pkg-config, and run")
