# Installs the build into a fresh prefix and checks that the deliverables land
# in its bin folder as programs that start.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed with ${rc}")
endif()
foreach(exe ${EXPECTED})
  if(NOT EXISTS "${PREFIX}/bin/${exe}")
    message(FATAL_ERROR "${exe} is not installed into ${PREFIX}/bin")
  endif()
endforeach()
# Started in an empty folder, the serial program ends with its missing-input error.
file(MAKE_DIRECTORY "${PREFIX}/run")
execute_process(COMMAND "${PREFIX}/bin/Vorlane" WORKING_DIRECTORY "${PREFIX}/run"
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "installed Vorlane ended with ${status}, not 1")
endif()
file(REMOVE_RECURSE "${PREFIX}")
