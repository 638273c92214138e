# cmake -DVZPACK=... -DEXE=... -DMOVIE=... [-DSECOND=...] -P check_packed_movie.cmake
# Fails unless the packed application's first form plays exactly MOVIE (same SHA-256, SWF version 9
# or later, so that the runtime hands it to the player directly) and, with SECOND, its second form
# plays exactly SECOND (SWF version 8 or earlier, so that it goes through the bridge movie).
execute_process(COMMAND ${VZPACK} inspect ${EXE} OUTPUT_VARIABLE json RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "vzpack inspect ${EXE} failed (${status})")
endif()

function(check_form index file)
  string(JSON packed GET "${json}" forms ${index} movie sha256)
  string(JSON version GET "${json}" forms ${index} movie swfVersion)
  file(SHA256 ${file} built)
  if(NOT packed STREQUAL built)
    message(FATAL_ERROR "form ${index}: the packed movie (${packed}) is not the built one ${file} (${built})")
  endif()
  if(index EQUAL 0 AND version LESS 9)
    message(FATAL_ERROR "the packed movie has SWF version ${version}; the library's movies need 9 or later")
  endif()
  if(index GREATER 0 AND version GREATER 8)
    message(FATAL_ERROR "form ${index}: the packed movie has SWF version ${version}; the bridge route needs 8 or earlier")
  endif()
  message(STATUS "form ${index}: the packed movie is the built one, SWF version ${version}")
endfunction()

check_form(0 ${MOVIE})
if(SECOND)
  check_form(1 ${SECOND})
endif()
