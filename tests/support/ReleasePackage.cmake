# The Debian package as the README has a packager make it: the `release` preset, built, then cpack. The package
# tests check this package, not one of the debug build: it is the optimized, hardened program that ships. Its
# build folder lives inside the calling build and is kept, so a second run rebuilds only what changed.
#   -DSOURCE_DIR=... -DBINARY_DIR=... -DCPACK_COMMAND=...   [-DLAUNCHER=ccache]
foreach(variable SOURCE_DIR BINARY_DIR CPACK_COMMAND)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()
set(launcher)
if(LAUNCHER)
  set(launcher -DCMAKE_C_COMPILER_LAUNCHER=${LAUNCHER} -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --preset release -S ${SOURCE_DIR} -B ${BINARY_DIR} ${launcher}
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${BINARY_DIR}/packages)
execute_process(COMMAND ${CPACK_COMMAND} -G DEB --config ${BINARY_DIR}/CPackConfig.cmake -B ${BINARY_DIR}/packages
  COMMAND_ERROR_IS_FATAL ANY)
