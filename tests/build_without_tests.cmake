# Configures and builds the project as `make run` and `make package` do,
# without the tests and their packages, so that nothing those builds need
# is defined by the tests alone. The window is left out: its build is the
# same with or without the tests, and Qt's code generators are slow.
#   cmake -DSOURCE=DIR -DBINARY=DIR -P build_without_tests.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DCMAKE_BUILD_TYPE=RelWithDebInfo
                        -DBUILD_TESTING=OFF -DVELVANE_BUILD_UI=OFF
                RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring without the tests failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building without the tests failed")
endif()
