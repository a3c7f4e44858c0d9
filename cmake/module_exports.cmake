# What a plug-in module exports, per module type, and how it stays self-contained at run time.
#
#   stavel_module_exports(<target> CLAP|VST3)
#
# The module exports exactly the symbols its format's hosts look up (cmake/exports/<type>.map on
# Linux, cmake/exports/<type>.def on Windows) and nothing of the code linked into it. On Linux the
# C++ runtime is linked in and every symbol must resolve at link time (except in a sanitizer
# build); on Windows the toolchain file links the runtime statically.
set(STAVEL_EXPORTS_DIR ${CMAKE_CURRENT_LIST_DIR}/exports)

function(stavel_module_exports target type)
  string(TOLOWER "${type}" type)
  if(NOT EXISTS ${STAVEL_EXPORTS_DIR}/${type}.map)
    message(FATAL_ERROR "stavel_module_exports: no export list for module type '${type}'")
  endif()
  if(WIN32)
    target_sources(${target} PRIVATE ${STAVEL_EXPORTS_DIR}/${type}.def)
  else()
    target_link_options(${target} PRIVATE -Wl,--version-script=${STAVEL_EXPORTS_DIR}/${type}.map)
    if(STAVEL_SANITIZER)
      # The sanitizer's run-time and the C++ runtime come from the program that loads the module.
      # A C++ runtime of the module's own would allocate its exception emergency pool (libstdc++'s
      # eh_alloc.cc, 72704 bytes) as it loads and lose it at dlclose: a leak report from an
      # unloaded module, which no LeakSanitizer suppression can match.
    else()
      target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--no-undefined -Wl,-z,defs)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${STAVEL_EXPORTS_DIR}/${type}.map)
  endif()
endfunction()
