# The game and the stand-ins are object libraries, linked whole into every
# executable (qvk_link), so each module's definitions are always present.
set(QVK_OBJECT_LIBS "" CACHE INTERNAL "")

function(qvk_register name)
  set(QVK_OBJECT_LIBS ${QVK_OBJECT_LIBS} ${name} CACHE INTERNAL "")
endfunction()

function(qvk_glob out)
  set(srcs "")
  foreach(d ${ARGN})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp ${CMAKE_SOURCE_DIR}/${d}/*.c)
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# qvk_subsystem(NAME DIRS d...): the sources directly in the given folders.
function(qvk_subsystem name)
  cmake_parse_arguments(A "" "" "DIRS" ${ARGN})
  qvk_glob(srcs ${A_DIRS})
  add_library(${name} OBJECT ${srcs})
  target_link_libraries(${name} PUBLIC qvk_compat PkgConfig::SDL2 PkgConfig::XIPH
                        PkgConfig::SOUNDTOUCH Threads::Threads)
  qvk_register(${name})
endfunction()

# qvk_compat_lib(NAME [LIBS l...]): a stand-in of compat/NAME/.
function(qvk_compat_lib name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  qvk_glob(srcs compat/${name})
  add_library(compat_${name} OBJECT ${srcs})
  target_link_libraries(compat_${name} PUBLIC qvk_compat ${A_LIBS})
  qvk_register(compat_${name})
endfunction()

# qvk_link(TARGET): every object library of the game and the stand-ins.
function(qvk_link target)
  foreach(s ${QVK_OBJECT_LIBS})
    target_link_libraries(${target} PRIVATE ${s})
  endforeach()
endfunction()

# The game reads res/ beside its executable (tests and benchmarks too): copy
# the shaders next to every executable folder.
function(qvk_copy_shaders)
  file(GLOB shaders CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/shaders/*.hlsl)
  set(outputs "")
  foreach(dir ${ARGN})
    foreach(s ${shaders})
      get_filename_component(n ${s} NAME)
      set(out ${dir}/res/shaders/${n})
      add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${s} ${out}
        DEPENDS ${s} VERBATIM)
      list(APPEND outputs ${out})
    endforeach()
  endforeach()
  add_custom_target(qvk_shaders ALL DEPENDS ${outputs})
endfunction()
