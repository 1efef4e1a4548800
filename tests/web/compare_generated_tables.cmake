# Runs a generator, of the encodings' tables or of the guess's model, into
# OUT and fails unless OUT equals TREE.
execute_process(COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${MODULES} ${NODE} ${GENERATOR} ${OUT}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed (${status})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${TREE} RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "${TREE} is not what ${GENERATOR} makes from the pinned packages: run it")
endif()
