# The movie library in engine mode (label engine): Haxe movies built with pelk from its source and
# one linked from pelk.swc, packed onto the runtime and played beside an engine of the test's own
# (engine_e2e/with_engine.sh). Included from tests/app/CMakeLists.txt.
if(NOT VZ_CAN_RUN OR NOT EXISTS ${CMAKE_SOURCE_DIR}/tools/ruffle-engine/start)
  return()
endif()
include(${CMAKE_SOURCE_DIR}/sdk/movie/VzHaxe.cmake)
vz_movie_library_swc()
set(_lib_src ${CMAKE_CURRENT_SOURCE_DIR}/engine_library_e2e)
set(_lib_dir ${CMAKE_CURRENT_BINARY_DIR}/engine_library)
set(_swc_dir ${CMAKE_CURRENT_BINARY_DIR}/engine_library_swc)
foreach(file project.toml note.txt splash.bmp)
  configure_file(${_lib_src}/${file} ${_lib_dir}/${file} COPYONLY)
endforeach()
configure_file(${_lib_src}/swc_project.toml ${_swc_dir}/project.toml COPYONLY)
vz_haxe_movie(OUTPUT ${_lib_dir}/library_main.swf MAIN LibraryMain LIBRARY source CLASSPATH ${_lib_src})
vz_haxe_movie(OUTPUT ${_lib_dir}/second.swf MAIN SecondMain LIBRARY source CLASSPATH ${_lib_src})
vz_haxe_movie(OUTPUT ${_swc_dir}/swc_main.swf MAIN SwcMain LIBRARY swc CLASSPATH ${_lib_src})
vz_host_tool(_lib_vzpack vzpack)
set(_lib_environment "")
foreach(project engine_library engine_library_swc)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${project})
  if(project STREQUAL "engine_library")
    set(inputs ${dir}/library_main.swf ${dir}/second.swf ${dir}/note.txt ${dir}/splash.bmp)
  else()
    set(inputs ${dir}/swc_main.swf)
  endif()
  add_custom_command(OUTPUT ${dir}/${project}.exe
    COMMAND ${_lib_vzpack} build ${dir}/project.toml -o ${dir}/${project}.exe --runtime $<TARGET_FILE:VerudevIZ>
    DEPENDS vz_host_tools VerudevIZ ${dir}/project.toml ${inputs}
    VERBATIM)
  add_custom_target(${project} DEPENDS ${dir}/${project}.exe)
  list(APPEND _lib_environment "VZ_PACKED_APP_${project}=Z:${dir}/${project}.exe")
endforeach()
add_executable(app_engine_library_e2e_test engine_library_e2e/engine_library_e2e_test.cpp)
target_link_libraries(app_engine_library_e2e_test PRIVATE vz_test_runtime GTest::gtest_main GTest::gmock)
add_dependencies(app_engine_library_e2e_test engine_library engine_library_swc)
vz_add_desktop_test(NAME app_engine_library_e2e_test TIMEOUT 400
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/engine_e2e/with_engine.sh ${CMAKE_SOURCE_DIR}/tools/ruffle-engine/start
          ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:app_engine_library_e2e_test>)
set_tests_properties(app_engine_library_e2e_test PROPERTIES ENVIRONMENT "${_lib_environment}")
set_property(TEST app_engine_library_e2e_test APPEND PROPERTY LABELS engine)
