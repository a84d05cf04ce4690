# SPDX-License-Identifier: Apache-2.0
# Each layer's headers are reachable only from an include root of its own,
# which its users get through the link. A lower layer therefore cannot even
# name a higher layer's header: the include fails to compile, not just to link.
#
# wrench_header_root(TARGET DIR [HEADERS h...]): links DIR/*.h (or only the
# named headers) into build/include/TARGET/DIR, keeping the source paths that
# the code spells ("runtime/screen/device.h"), and puts that root on TARGET.
set(WRENCH_HEADER_ROOTS ${CMAKE_BINARY_DIR}/include)
file(REMOVE_RECURSE ${WRENCH_HEADER_ROOTS})

function(wrench_header_root target dir)
  cmake_parse_arguments(ARG "" "" "HEADERS" ${ARGN})
  if(ARG_HEADERS)
    set(headers)
    foreach(name ${ARG_HEADERS})
      list(APPEND headers ${dir}/${name})
    endforeach()
  else()
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  endif()
  set(root ${WRENCH_HEADER_ROOTS}/${target})
  file(MAKE_DIRECTORY ${root}/${dir})
  foreach(header ${headers})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${header} ${root}/${header} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  elseif(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
