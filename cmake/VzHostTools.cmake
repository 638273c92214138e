# Build-time tools (the SWF writer, the script compiler, the bridge movie build) must run on the
# build machine. The host tree builds them directly; the Windows trees build a native copy of the
# portable code under <tree>/host-tools (this same source tree with VZ_HOST_TOOLS_ONLY=ON).
#
#   vz_host_tool(<out-var> <tool-target>)    path of the native tool's executable
#   vz_host_file(<out-var> <relative-path>)  path of a file the native build generates
# Custom commands using them add `DEPENDS vz_host_tools`.

if(VZ_WINDOWS)
  include(ExternalProject)
  set(VZ_HOST_TOOLS_BINARY_DIR ${CMAKE_BINARY_DIR}/host-tools)
  ExternalProject_Add(vz_host_tools_build
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${VZ_HOST_TOOLS_BINARY_DIR}
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    CMAKE_ARGS -DVZ_HOST_TOOLS_ONLY=ON -DCMAKE_BUILD_TYPE=Release
               -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
               -DVZ_FORMAT_M=${VZ_FORMAT_M} -DVZ_FORMAT_S=${VZ_FORMAT_S}
               -DVZ_FORMAT_K_MOVIE=${VZ_FORMAT_K_MOVIE} -DVZ_FORMAT_K_BLOB=${VZ_FORMAT_K_BLOB}
               -DVZ_FORMAT_K_SPLASH=${VZ_FORMAT_K_SPLASH} -DVZ_FORMAT_K_TRAYICON=${VZ_FORMAT_K_TRAYICON}
               -DVZ_VALUE_PASSPHRASE=${VZ_VALUE_PASSPHRASE}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${VZ_HOST_TOOLS_BINARY_DIR}/bin/vzswf
                     ${VZ_HOST_TOOLS_BINARY_DIR}/bin/as2c
                     ${VZ_HOST_TOOLS_BINARY_DIR}/generated/bridge_movie.swf
                     ${VZ_HOST_TOOLS_BINARY_DIR}/generated/starter_movie.swf
    USES_TERMINAL_BUILD ON)
  add_custom_target(vz_host_tools DEPENDS vz_host_tools_build)
else()
  set(VZ_HOST_TOOLS_BINARY_DIR ${CMAKE_BINARY_DIR})
  # Native tools and their outputs live in this tree; targets register themselves below.
  add_custom_target(vz_host_tools)
endif()

function(vz_host_tool out tool)
  if(NOT VZ_WINDOWS)
    # The dependency target may be defined later in the configure; CMake resolves it at generate time.
    add_dependencies(vz_host_tools ${tool})
  endif()
  set(${out} ${VZ_HOST_TOOLS_BINARY_DIR}/bin/${tool}${CMAKE_HOST_EXECUTABLE_SUFFIX} PARENT_SCOPE)
endfunction()

function(vz_host_file out relative)
  set(${out} ${VZ_HOST_TOOLS_BINARY_DIR}/${relative} PARENT_SCOPE)
endfunction()

# In the host tree, a target that generates a file others embed registers itself:
#   vz_host_generated(<target>)
function(vz_host_generated target)
  if(NOT VZ_WINDOWS)
    add_dependencies(vz_host_tools ${target})
  endif()
endfunction()
