# Engine mode against the stand-in, in the same run (label bench; scripts/bench.sh runs it, the
# test run leaves it out): a script call's p50 and p99 (engine_bench.py reads the intervals the
# benchmark clock's plug-in notes), and start-up to the first frame with the engine already
# running and started by the control. Each measure has a Haxe movie played by the engine and a
# stand-in movie that makes the same calls, packed onto the same runtime.
vz_add_plugin(app_bench_clock engine_bench/bench_clock_plugin.cpp)
set(_bench_plugin_dir ${CMAKE_CURRENT_BINARY_DIR}/engine_bench_plugin) # calls.toml names it
set_target_properties(app_bench_clock PROPERTIES EXCLUDE_FROM_ALL ON
  LIBRARY_OUTPUT_DIRECTORY ${_bench_plugin_dir} RUNTIME_OUTPUT_DIRECTORY ${_bench_plugin_dir})

vz_add_packed_project(engine_bench_calls_standin PROJECT engine_bench/calls.toml DEPENDS app_bench_clock
  MOVIE bench.swf SCRIPT engine_bench/calls_script.txt)
vz_add_packed_project(engine_bench_start_standin PROJECT engine_bench/start.toml
  MOVIE bench.swf SCRIPT engine_bench/start_script.txt)

vz_host_tool(_bench_vzpack vzpack)
set(_bench_projects engine_bench_calls_standin engine_bench_start_standin)
foreach(_kind calls:Calls start:Start)
  string(REPLACE ":" ";" _parts ${_kind})
  list(GET _parts 0 _name)
  list(GET _parts 1 _main)
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/engine_bench_${_name}_engine)
  configure_file(engine_bench/${_name}.toml ${_dir}/project.toml COPYONLY)
  vz_haxe_movie(OUTPUT ${_dir}/bench.swf MAIN EngineBench${_main} LIBRARY source
                CLASSPATH ${CMAKE_CURRENT_SOURCE_DIR}/engine_bench)
  add_custom_command(OUTPUT ${_dir}/engine_bench_${_name}_engine.exe
    COMMAND ${_bench_vzpack} build ${_dir}/project.toml -o ${_dir}/engine_bench_${_name}_engine.exe
            --runtime $<TARGET_FILE:VerudevIZ>
    DEPENDS vz_host_tools VerudevIZ app_bench_clock ${_dir}/project.toml ${_dir}/bench.swf
    VERBATIM)
  add_custom_target(engine_bench_${_name}_engine DEPENDS ${_dir}/engine_bench_${_name}_engine.exe)
  list(APPEND _bench_projects engine_bench_${_name}_engine)
endforeach()

add_custom_target(app_engine_bench_projects)
add_dependencies(app_engine_bench_projects ${_bench_projects})
add_dependencies(vz_benchmarks app_engine_bench_projects)
set(_bench_dir ${CMAKE_CURRENT_BINARY_DIR})
add_test(NAME app_engine_bench
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/engine_bench/engine_bench.py
          --prefix ${VZ_WINE_PREFIX} --template ${VZ_WINE_TEMPLATE}
          --engine-start ${CMAKE_SOURCE_DIR}/tools/ruffle-engine/start
          --calls-standin ${_bench_dir}/engine_bench_calls_standin/engine_bench_calls_standin.exe
          --calls-engine ${_bench_dir}/engine_bench_calls_engine/engine_bench_calls_engine.exe
          --start-standin ${_bench_dir}/engine_bench_start_standin/engine_bench_start_standin.exe
          --start-engine ${_bench_dir}/engine_bench_start_engine/engine_bench_start_engine.exe
          --rounds 3 --runs 7)
set_tests_properties(app_engine_bench PROPERTIES LABELS bench TIMEOUT 900 RESOURCE_LOCK vz_benchmark)
vz_windows_test(app_engine_bench)
