# What a plug-in module exports, per module type, and how it stays self-contained at run time.
#
#   stavel_module_exports(<target> CLAP|VST3)
#
# The module exports exactly the symbols its format's hosts look up (cmake/exports/<type>.map on
# Linux, cmake/exports/<type>.def on Windows) and nothing of the code linked into it. On Linux the
# C++ runtime is linked in and every symbol must resolve at link time; on Windows the toolchain
# file links the runtime statically.
set(STAVEL_EXPORTS_DIR ${CMAKE_CURRENT_LIST_DIR}/exports)

function(stavel_module_exports target type)
  string(TOLOWER "${type}" type)
  if(NOT EXISTS ${STAVEL_EXPORTS_DIR}/${type}.map)
    message(FATAL_ERROR "stavel_module_exports: no export list for module type '${type}'")
  endif()
  if(WIN32)
    target_sources(${target} PRIVATE ${STAVEL_EXPORTS_DIR}/${type}.def)
  else()
    target_link_options(${target} PRIVATE
      -static-libstdc++ -static-libgcc
      -Wl,--version-script=${STAVEL_EXPORTS_DIR}/${type}.map -Wl,--no-undefined -Wl,-z,defs)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${STAVEL_EXPORTS_DIR}/${type}.map)
  endif()
endfunction()
