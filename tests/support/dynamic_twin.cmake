# dynamic_twin.cmake: onbname_dyn, the host onbname linked dynamically, for an LD_PRELOAD library to reach.
#
# The twin takes the onbname target's own sources, libraries and options,
# whatever they are, less -static: the same program, started through the
# dynamic loader. bench/run.py also includes this file into the build of an
# earlier commit (CMAKE_PROJECT_INCLUDE), whose own tree may have no twin.
function(onbname_dynamic_twin)
  if(TARGET onbname_dyn OR NOT TARGET onbname)
    return()
  endif()
  get_target_property(home onbname SOURCE_DIR)
  get_target_property(sources onbname SOURCES)
  set(absolute)
  foreach(source IN LISTS sources)
    if(IS_ABSOLUTE "${source}")
      list(APPEND absolute "${source}")
    else()
      list(APPEND absolute "${home}/${source}")
    endif()
  endforeach()
  add_executable(onbname_dyn ${absolute})
  foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS INCLUDE_DIRECTORIES LINK_LIBRARIES LINK_OPTIONS)
    get_target_property(value onbname ${property})
    if(value)
      list(REMOVE_ITEM value -static)
      set_property(TARGET onbname_dyn PROPERTY ${property} "${value}")
    endif()
  endforeach()
  set_target_properties(onbname_dyn PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
