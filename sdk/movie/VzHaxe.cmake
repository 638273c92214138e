# Haxe for the movie library and the movies built with it (the library's tests, the Haxe example).
#   VZ_HAXE                    the compiler (configuration fails without it)
#   VZ_MOVIE_LIBRARY_SOURCE    the library's class path
#   vz_haxe_library_sources(<out-var>)   the library's files, for DEPENDS
#   vz_movie_library_swc()     the compiled library <build tree>/sdk/movie/pelk.swc (target
#                              vz_movie_library, VZ_MOVIE_LIBRARY_SWC); once per tree
#   vz_haxe_movie(OUTPUT <swf> MAIN <class> CLASSPATH <dirs...> [LIBRARY source|swc] [SIZE WxH]
#                 [BACKGROUND RRGGBB] [DEPENDS <files...>])  a movie compiled from Haxe (SWF 10),
#                 with the library from source or linked from pelk.swc (-swf-lib, as ActionScript 3
#                 projects link it); the stage is white unless BACKGROUND says otherwise
include_guard(GLOBAL)
find_program(VZ_HAXE haxe)
if(NOT VZ_HAXE)
  message(FATAL_ERROR "haxe is missing: the movie library and its movies are built with it "
                      "(Debian package haxe; scripts/deps.sh installs it)")
endif()
set(VZ_MOVIE_LIBRARY_SOURCE ${CMAKE_CURRENT_LIST_DIR}/src CACHE INTERNAL "the movie library's class path")

function(vz_haxe_library_sources out)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${VZ_MOVIE_LIBRARY_SOURCE}/*.hx ${VZ_MOVIE_LIBRARY_SOURCE}/*.txt)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(vz_movie_library_swc)
  if(TARGET vz_movie_library)
    return()
  endif()
  set(swc ${CMAKE_BINARY_DIR}/sdk/movie/pelk.swc)
  set(VZ_MOVIE_LIBRARY_SWC ${swc} CACHE INTERNAL "the compiled movie library")
  vz_haxe_library_sources(sources)
  # -dce no: a movie that links the SWC uses the Haxe standard classes the SWC carries instead of
  # its own, so they must keep every field, not only those the library calls. haxe.IMap is left
  # out: a Haxe movie declares it itself (with Map), and two declarations do not compile.
  add_custom_command(OUTPUT ${swc}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/sdk/movie
    COMMAND ${VZ_HAXE} -cp ${VZ_MOVIE_LIBRARY_SOURCE} -swf ${swc}.tmp.swc -swf-version 10 -dce no
            --macro "include('pelk', true, ['pelk.macro'])" --macro "exclude('haxe.IMap')"
    COMMAND ${CMAKE_COMMAND} -E rename ${swc}.tmp.swc ${swc}
    DEPENDS ${sources}
    COMMENT "Haxe: the movie library pelk.swc"
    VERBATIM)
  add_custom_target(vz_movie_library ALL DEPENDS ${swc})
endfunction()

function(vz_haxe_movie)
  cmake_parse_arguments(M "" "OUTPUT;MAIN;LIBRARY;SIZE;BACKGROUND" "CLASSPATH;DEPENDS" ${ARGN})
  if(NOT M_OUTPUT OR NOT M_MAIN)
    message(FATAL_ERROR "vz_haxe_movie needs OUTPUT and MAIN")
  endif()
  if(NOT M_SIZE)
    set(M_SIZE 320x240)
  endif()
  if(NOT M_BACKGROUND)
    set(M_BACKGROUND FFFFFF)
  endif()
  string(REPLACE "x" ":" header ${M_SIZE})
  set(args "")
  foreach(dir IN LISTS M_CLASSPATH)
    list(APPEND args -cp ${dir})
  endforeach()
  set(depends ${M_DEPENDS})
  if(M_LIBRARY STREQUAL "swc")
    list(APPEND args -swf-lib ${VZ_MOVIE_LIBRARY_SWC} -D pelk_swc)
    list(APPEND depends ${VZ_MOVIE_LIBRARY_SWC} vz_movie_library)
  elseif(M_LIBRARY STREQUAL "source" OR NOT M_LIBRARY)
    list(APPEND args -cp ${VZ_MOVIE_LIBRARY_SOURCE})
    vz_haxe_library_sources(library)
    list(APPEND depends ${library})
  else()
    message(FATAL_ERROR "vz_haxe_movie: LIBRARY is source or swc")
  endif()
  foreach(dir IN LISTS M_CLASSPATH)
    file(GLOB_RECURSE own CONFIGURE_DEPENDS ${dir}/*.hx)
    list(APPEND depends ${own})
  endforeach()
  add_custom_command(OUTPUT ${M_OUTPUT}
    COMMAND ${VZ_HAXE} ${args} -main ${M_MAIN} -swf ${M_OUTPUT}.tmp.swf -swf-version 10
            -swf-header ${header}:30:${M_BACKGROUND}
    COMMAND ${CMAKE_COMMAND} -E rename ${M_OUTPUT}.tmp.swf ${M_OUTPUT}
    DEPENDS ${depends}
    COMMENT "Haxe: ${M_MAIN} -> ${M_OUTPUT}"
    VERBATIM)
endfunction()
