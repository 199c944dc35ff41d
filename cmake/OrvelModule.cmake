# orvel_module(NAME [DEPENDS mod...] [PUBLIC_LIBS lib...])
# Every .cpp below NAME/ belongs to the module's library; headers sit beside
# their sources and are included as "NAME/Sub/Type.h" from the source root.
# A module with no sources yet defines no target.
function(orvel_module name)
  cmake_parse_arguments(M "" "" "DEPENDS;PUBLIC_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${name}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_library(${name} ${ORVEL_LIBRARY_TYPE} ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  foreach(dep IN LISTS M_DEPENDS)
    if(TARGET ${dep})
      target_link_libraries(${name} PUBLIC ${dep})
    endif()
  endforeach()
  target_link_libraries(${name} PUBLIC ${M_PUBLIC_LIBS})
endfunction()
