# vk_area(target folder deps): a static library from every source file of
# one folder (not its subfolders that are areas of their own).
set(VK_ALL_AREAS "" CACHE INTERNAL "")

function(vk_area target dir deps)
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  add_library(${target} STATIC ${srcs} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${deps}
      Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Network Threads::Threads)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch.h)
  set(VK_ALL_AREAS ${VK_ALL_AREAS} ${target} CACHE INTERNAL "")
  if(NOT TARGET vk_all)
    add_library(vk_all INTERFACE)
  endif()
  target_link_libraries(vk_all INTERFACE ${target})
endfunction()
