# Build-wide settings and the helpers every folder uses.

if(WIN32)
  set(VZ_WINDOWS ON)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(VZ_ARCH x86_64)
  else()
    set(VZ_ARCH i686)
  endif()
  # Both Windows trees run their tests here (wine64, and Debian's wine32 for the i686 tree).
  set(VZ_CAN_RUN ON)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
  # Self-contained executables: no libstdc++/libgcc/winpthread DLLs to ship or find under Wine.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # The Wine prefixes: a template, made once and never run in, and copies of it: the prefix the
  # tree's tests share, and one for each run of a test that owns its desktop. A prefix runs
  # programs of both architectures, so the trees beside each other (build/win64, build/win32)
  # share the template. Tests keep their windows from the window manager (scripts/wine-run says
  # why).
  set(VZ_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  cmake_path(GET CMAKE_BINARY_DIR PARENT_PATH _vz_trees)
  set(VZ_WINE_TEMPLATE ${_vz_trees}/wineprefix-template)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_SOURCE_DIR}/scripts/wine-run --prefix ${VZ_WINE_PREFIX} --template ${VZ_WINE_TEMPLATE}
      --unmanaged-windows)
  # Put in front of a test's command: it runs on a display and Wine server of its own.
  set(VZ_OWN_DESKTOP ${CMAKE_SOURCE_DIR}/scripts/own-desktop --template ${VZ_WINE_TEMPLATE})
else()
  set(VZ_WINDOWS OFF)
  set(VZ_ARCH host)
  set(VZ_CAN_RUN ON)
endif()

add_compile_options(-Wall -Wextra -Werror)

# ccache, when the machine has it, makes rebuilds in several work trees cheap; the build does not
# need it.
find_program(VZ_CCACHE ccache)
if(VZ_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${VZ_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VZ_CCACHE})
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports impossible memcpy overlaps inside std::string at -O2/-O3 (a known false
  # positive of its -Wrestrict); it fires on plain string concatenation.
  add_compile_options(-Wno-restrict)
endif()

# Sanitizer flags for the host build's fuzz targets (clang only).
set(VZ_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)

# vz_windows_test(<test>...): what every test of a Windows tree needs, for tests registered
# with add_test directly (the functions below do it themselves): it waits for the tree's check
# that its programs really run under Wine (tests/support), so that when they do not, the check
# fails and every such test with it, instead of passing without having run.
function(vz_windows_test)
  if(VZ_WINDOWS)
    set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED vz_windows_programs)
  endif()
endfunction()

# vz_add_desktop_test(NAME <name> COMMAND <command...> [TIMEOUT <s>])
# A test that shows windows, or reaches every top-level window (enumerates or finds them,
# broadcasts, takes the foreground, sends input, hooks input), runs on a desktop of its own: its
# own Xvfb display and its own Wine server, in a copy of the template prefix (scripts/own-desktop).
# It then neither disturbs nor waits for the tests beside it, and they run side by side. Every
# scripts/wine-run inside the command uses that prefix. Label "desktop".
function(vz_add_desktop_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "COMMAND" ${ARGN})
  if(T_UNPARSED_ARGUMENTS OR NOT T_COMMAND)
    message(FATAL_ERROR "vz_add_desktop_test(${T_NAME}): needs a COMMAND; unknown: ${T_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(VZ_WINDOWS)
    add_test(NAME ${T_NAME} COMMAND ${VZ_OWN_DESKTOP} --name ${T_NAME} ${T_COMMAND})
    vz_windows_test(${T_NAME})
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS desktop)
endfunction()

# vz_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <s>] [NO_MAIN] [DESKTOP])
# One GoogleTest executable and one CTest entry (Wine start-up costs about a second
# per process, so a test executable groups a whole behaviour's cases).
# DESKTOP: the test shows windows or reaches every top-level window; it gets a desktop of its own
# (vz_add_desktop_test above).
function(vz_add_test)
  cmake_parse_arguments(T "NO_MAIN;DESKTOP" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(VZ_HOST_TOOLS_ONLY)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_NO_MAIN)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(T_DESKTOP AND VZ_WINDOWS)
    vz_add_desktop_test(NAME ${T_NAME} COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${T_NAME}>
                        TIMEOUT ${T_TIMEOUT})
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
    vz_windows_test(${T_NAME})
  endif()
endfunction()

# vz_add_fuzzer(NAME <name> SOURCES <files...> [LIBS <targets...>] [CORPUS <dir>])
# Host build only: a libFuzzer target, plus a CTest entry (label "fuzz") that replays the corpus
# and then fuzzes for VZ_FUZZ_SECONDS; scripts/fuzz.sh runs the same targets for longer. What the
# fuzzer finds is kept in <binary dir>/<name>-corpus and replayed by every later run.
set(VZ_FUZZ_SECONDS 15 CACHE STRING "Seconds each fuzz target runs in the test run")
function(vz_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(F_UNPARSED_ARGUMENTS)
    # (SECONDS is gone: every target gets VZ_FUZZ_SECONDS in the test run, scripts/fuzz.sh more.)
    message(FATAL_ERROR "vz_add_fuzzer(${F_NAME}): unknown arguments ${F_UNPARSED_ARGUMENTS}")
  endif()
  if(VZ_WINDOWS OR VZ_HOST_TOOLS_ONLY OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_compile_options(${F_NAME} PRIVATE ${VZ_FUZZ_FLAGS})
  target_link_options(${F_NAME} PRIVATE ${VZ_FUZZ_FLAGS})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}-corpus)
  set(args -max_total_time=${VZ_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 ${work})
  if(F_CORPUS)
    list(APPEND args ${F_CORPUS})
  endif()
  # The corpus folder must exist before libFuzzer writes into it.
  add_test(NAME ${F_NAME}
           COMMAND sh -c "mkdir -p \"$1\" && shift && exec \"$@\"" fuzz ${work}
                   $<TARGET_FILE:${F_NAME}> ${args})
  math(EXPR timeout "${VZ_FUZZ_SECONDS} + 120")
  set_tests_properties(${F_NAME} PROPERTIES TIMEOUT ${timeout} LABELS fuzz)
endfunction()

# vz_add_benchmark(NAME <name> SOURCES <files...> [LIBS <targets...>] [ARGS <args...>]
#                  [ENVIRONMENT <name=value...>] [DRIVER <script.py>])
# A benchmark: a program that measures something against a baseline taken in the same run and
# prints the ratio; it asserts nothing about speed. Not built by default (scripts/bench.sh builds
# the target vz_benchmarks and runs them all); registered with CTest under the label "bench",
# which the test presets leave out. Windows trees run it under Wine like the tests. With DRIVER,
# CTest runs the Python script instead, with --prefix (the tree's Wine prefix), --bench (the
# program) and ARGS: for measures only the Linux side can take (whole Windows processes).
if(NOT TARGET vz_benchmarks)
  add_custom_target(vz_benchmarks)
endif()
function(vz_add_benchmark)
  cmake_parse_arguments(B "" "NAME;DRIVER" "SOURCES;LIBS;ARGS;ENVIRONMENT" ${ARGN})
  if(B_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vz_add_benchmark(${B_NAME}): unknown arguments ${B_UNPARSED_ARGUMENTS}")
  endif()
  if(VZ_HOST_TOOLS_ONLY)
    return()
  endif()
  add_executable(${B_NAME} EXCLUDE_FROM_ALL ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS})
  add_dependencies(vz_benchmarks ${B_NAME})
  if(VZ_CAN_RUN)
    if(B_DRIVER)
      find_package(Python3 REQUIRED COMPONENTS Interpreter)
      add_test(NAME ${B_NAME} COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/${B_DRIVER}
        --prefix ${CMAKE_BINARY_DIR}/wineprefix --bench $<TARGET_FILE:${B_NAME}> ${B_ARGS})
    else()
      add_test(NAME ${B_NAME} COMMAND ${B_NAME} ${B_ARGS})
    endif()
    set_tests_properties(${B_NAME} PROPERTIES LABELS bench TIMEOUT 600 RESOURCE_LOCK vz_benchmark)
    vz_windows_test(${B_NAME})
    if(B_ENVIRONMENT)
      set_tests_properties(${B_NAME} PROPERTIES ENVIRONMENT "${B_ENVIRONMENT}")
    endif()
  endif()
endfunction()
