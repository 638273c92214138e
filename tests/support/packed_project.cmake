# Packed test projects: a project file and scripted movies, packed onto this tree's runtime the way
# an author packs one (vzswf writes the movies, vzpack packs them), and tests that run them.
# Windows trees that run tests only; elsewhere these functions do nothing.
#
#   vz_add_packed_project(<name> PROJECT <project.toml> [DEPENDS <target>...]
#                         MOVIE <file.swf> SCRIPT <script> [VERSION <n>] [SIZE <w>x<h>]
#                         [LABEL <frame>:<name>]... [MOVIE ...])
# Writes each movie from its player script (docs/player-script.md; version 9 and 320x240 unless
# given; the frame labels given, frames counted from 0) into <binary dir>/<name>/ beside a copy of
# the project file, which names the movies by those file names, and packs it into
# <binary dir>/<name>/<name>.exe (target <name>). A script
# whose name ends in ".in" is configured first: @VZ_PROJECT_DIR@ becomes that folder as a Windows
# path, for movies that name files at run time. Paths are relative to the calling folder. DEPENDS
# names the targets whose files the project packs (plug-ins): the project is packed again when
# one of them is rebuilt.
#
#   vz_add_packed_project_test(NAME <test> SOURCES <files...> PROJECTS <name...>
#                              [LIBS <targets...>] [TIMEOUT <s>])
# A test executable with the runtime driver (tests/support/runtime_process.h) that finds each
# project through packedApp(L"<name>"). It runs on a desktop of its own (vz_add_desktop_test).

function(vz_add_packed_project name)
  if(VZ_HOST_TOOLS_ONLY OR NOT VZ_WINDOWS OR NOT VZ_CAN_RUN)
    return()
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name})
  # Wine maps the Unix root to drive Z:, and Windows accepts forward slashes.
  set(VZ_PROJECT_DIR "Z:${dir}")

  # MOVIE starts a movie's group; the keywords after it describe that movie.
  set(project "")
  set(depends "")
  set(count 0)
  set(key "")
  foreach(arg IN LISTS ARGN)
    if(arg MATCHES "^(PROJECT|DEPENDS|MOVIE|SCRIPT|VERSION|SIZE|LABEL)$")
      set(key ${arg})
      if(key STREQUAL "MOVIE")
        math(EXPR count "${count} + 1")
        set(movie_${count}_version 9)
        set(movie_${count}_size 320x240)
        set(movie_${count}_labels "")
      elseif(NOT key MATCHES "^(PROJECT|DEPENDS)$" AND count EQUAL 0)
        message(FATAL_ERROR "vz_add_packed_project(${name}): ${key} before any MOVIE")
      endif()
      continue()
    endif()
    if(key STREQUAL "PROJECT")
      set(project ${arg})
    elseif(key STREQUAL "DEPENDS")
      list(APPEND depends ${arg}) # a target: its file is a dependency, and its build comes first
      continue() # a list: the keyword holds until the next one
    elseif(key STREQUAL "MOVIE")
      set(movie_${count}_file ${arg})
    elseif(key STREQUAL "SCRIPT")
      set(movie_${count}_script ${arg})
    elseif(key STREQUAL "VERSION")
      set(movie_${count}_version ${arg})
    elseif(key STREQUAL "SIZE")
      set(movie_${count}_size ${arg})
    elseif(key STREQUAL "LABEL")
      list(APPEND movie_${count}_labels --label ${arg})
    else()
      message(FATAL_ERROR "vz_add_packed_project(${name}): unexpected argument '${arg}'")
    endif()
    set(key "")
  endforeach()
  if(NOT project OR count EQUAL 0)
    message(FATAL_ERROR "vz_add_packed_project(${name}) needs a PROJECT and at least one MOVIE")
  endif()

  vz_host_tool(vzswf_tool vzswf)
  vz_host_tool(vzpack_tool vzpack)
  get_filename_component(project ${project} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  configure_file(${project} ${dir}/project.toml COPYONLY)

  set(movie_files "")
  foreach(i RANGE 1 ${count})
    set(file ${movie_${i}_file})
    set(script ${movie_${i}_script})
    if(NOT file OR NOT script)
      message(FATAL_ERROR "vz_add_packed_project(${name}): every MOVIE needs a file name and a SCRIPT")
    endif()
    get_filename_component(script ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(script MATCHES "\\.in$")
      get_filename_component(script_name ${script} NAME)
      string(REGEX REPLACE "\\.in$" "" script_name ${script_name})
      configure_file(${script} ${dir}/scripts/${script_name} @ONLY)
      set(script ${dir}/scripts/${script_name})
    endif()
    add_custom_command(OUTPUT ${dir}/${file}
      COMMAND ${vzswf_tool} -o ${dir}/${file} --version ${movie_${i}_version} --size ${movie_${i}_size}
              --script ${script} ${movie_${i}_labels}
      DEPENDS vz_host_tools ${script}
      VERBATIM)
    list(APPEND movie_files ${dir}/${file})
  endforeach()

  add_custom_command(OUTPUT ${dir}/${name}.exe
    COMMAND ${vzpack_tool} build ${dir}/project.toml -o ${dir}/${name}.exe --runtime $<TARGET_FILE:VerudevIZ>
    DEPENDS vz_host_tools VerudevIZ ${dir}/project.toml ${movie_files} ${depends}
    VERBATIM)
  add_custom_target(${name} DEPENDS ${dir}/${name}.exe)
  set_property(GLOBAL PROPERTY VZ_PACKED_PROJECT_${name} "Z:${dir}/${name}.exe")
endfunction()

# The environment entries (VZ_PACKED_APP_<name>=<exe>) through which a test finds these projects.
function(vz_packed_project_environment out)
  set(entries "")
  foreach(project IN LISTS ARGN)
    get_property(exe GLOBAL PROPERTY VZ_PACKED_PROJECT_${project})
    if(NOT exe)
      message(FATAL_ERROR "no packed project '${project}' (vz_add_packed_project comes first)")
    endif()
    list(APPEND entries "VZ_PACKED_APP_${project}=${exe}")
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

function(vz_add_packed_project_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;PROJECTS;LIBS" ${ARGN})
  if(T_UNPARSED_ARGUMENTS OR NOT T_PROJECTS)
    message(FATAL_ERROR "vz_add_packed_project_test(${T_NAME}): needs PROJECTS; unknown: ${T_UNPARSED_ARGUMENTS}")
  endif()
  if(VZ_HOST_TOOLS_ONLY OR NOT VZ_WINDOWS OR NOT VZ_CAN_RUN)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 180)
  endif()
  vz_add_test(NAME ${T_NAME} SOURCES ${T_SOURCES} LIBS vz_test_runtime ${T_LIBS} TIMEOUT ${T_TIMEOUT} DESKTOP)
  add_dependencies(${T_NAME} ${T_PROJECTS})
  vz_packed_project_environment(environment ${T_PROJECTS})
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${environment}")
endfunction()
