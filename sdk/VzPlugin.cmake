# vz_add_plugin(<target> <sources...>): a plug-in library (<target>.pelkd) built from the SDK
# headers alone, with the same compiler family as the runtime (mingw-w64 g++, posix threads).
# Usable in this tree and outside it: include this file from a copy of the SDK (the folder that
# holds sdk/) and call the function.
set(VZ_SDK_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. CACHE PATH "The folder that holds sdk/")

function(vz_add_plugin target)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".pelkd" CXX_STANDARD 17
                        CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF)
  target_include_directories(${target} PRIVATE ${VZ_SDK_ROOT})
  if(MINGW)
    # Nothing to install beside the library: the C++ runtime is linked in, as in the runtime.
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
endfunction()
