# Installs the build into a fresh prefix, builds the example program of
# docs/api.md against the installed package and runs it on a design.
#   cmake -DBUILD=... -DSOURCE=... -DWORK=... -DDESIGN=... -P api_example.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix RESULT_VARIABLE status
                OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/examples/api -B ${WORK}/example
                        -DCMAKE_PREFIX_PATH=${WORK}/prefix -DCMAKE_BUILD_TYPE=Release
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the example failed:\n${out}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/example RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building the example failed:\n${out}\n${err}")
endif()
execute_process(COMMAND ${WORK}/example/place ${DESIGN} ${WORK}/out.pl RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/out.pl OR NOT out MATCHES "best: run [1-4]")
  message(FATAL_ERROR "the example failed (${status}):\n${out}\n${err}")
endif()
# The docs show the example as it is.
file(READ ${SOURCE}/examples/api/place.cpp example)
file(READ ${SOURCE}/docs/api.md docs)
string(FIND "${docs}" "${example}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "docs/api.md does not show examples/api/place.cpp as it is")
endif()
file(REMOVE_RECURSE ${WORK})
