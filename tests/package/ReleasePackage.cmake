# The Debian package as the README has a packager make it: this build, whose settings are the `release` preset's,
# brought up to date, then cpack. The package tests check this package, not one of the debug build: it is the
# optimized, hardened program that ships.
#   -DBINARY_DIR=... -DCPACK_COMMAND=...
foreach(variable BINARY_DIR CPACK_COMMAND)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${BINARY_DIR}/packages)
execute_process(COMMAND ${CPACK_COMMAND} -G DEB --config ${BINARY_DIR}/CPackConfig.cmake -B ${BINARY_DIR}/packages
  COMMAND_ERROR_IS_FATAL ANY)
