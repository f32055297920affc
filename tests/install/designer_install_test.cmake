# Installs the component designer under a scratch DESTDIR and checks that
# the plugin lands in the folder Designer reads, and that a plain install
# leaves it out. Run as:
#   cmake -DBUILD=<build dir> -DWORK=<scratch dir> -DPLUGIN_DIR=<plugin folder>
#         -DPLUGIN=<plugin file name> -P designer_install_test.cmake
cmake_minimum_required(VERSION 3.21)
foreach(var BUILD WORK PLUGIN_DIR PLUGIN)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
foreach(component designer "")
  if(component)
    set(args --component ${component})
  else()
    set(args --prefix ${WORK}/prefix)
  endif()
  set(ENV{DESTDIR} ${WORK}/destdir-${component})
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} ${args}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "install ${args} failed (${status}): ${err}")
  endif()
endforeach()
if(NOT EXISTS ${WORK}/destdir-designer/${PLUGIN_DIR}/${PLUGIN})
  message(FATAL_ERROR "the plugin is not in ${WORK}/destdir-designer/${PLUGIN_DIR}")
endif()
file(GLOB_RECURSE stray ${WORK}/destdir-/*${PLUGIN})
if(stray)
  message(FATAL_ERROR "a plain install put the plugin in ${stray}")
endif()
