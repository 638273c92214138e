# cmake -DVZPACK=... -DEXE=... -DMOVIE=... -P check_packed_movie.cmake
# Fails unless the packed application's first form plays exactly MOVIE (same SHA-256, SWF version 9
# or later, so that the runtime hands it to the player directly).
execute_process(COMMAND ${VZPACK} inspect ${EXE} OUTPUT_VARIABLE json RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "vzpack inspect ${EXE} failed (${status})")
endif()
string(JSON packed GET "${json}" forms 0 movie sha256)
string(JSON version GET "${json}" forms 0 movie swfVersion)
file(SHA256 ${MOVIE} built)
if(NOT packed STREQUAL built)
  message(FATAL_ERROR "the packed movie (${packed}) is not the built one (${built})")
endif()
if(version LESS 9)
  message(FATAL_ERROR "the packed movie has SWF version ${version}; the library's movies need 9 or later")
endif()
message(STATUS "the packed movie is the built one, SWF version ${version}")
