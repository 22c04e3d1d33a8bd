# vk_area(target folder DEPS libs... QT components... [PRIVATE_QT components...]
#         [SUBDIRS folders...] [EXCLUDE regex]):
# a static library from every source file of one folder (not its subfolders,
# which are areas of their own, unless named in SUBDIRS). An area links only
# what it names, so an include of a layer it does not name fails to link in
# its tests.

function(vk_area target dir)
  cmake_parse_arguments(A "" "EXCLUDE" "DEPS;QT;PRIVATE_QT;SUBDIRS" ${ARGN})
  set(globs ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  foreach(sub IN LISTS A_SUBDIRS)
    list(APPEND globs ${CMAKE_SOURCE_DIR}/${sub}/*.cpp ${CMAKE_SOURCE_DIR}/${sub}/*.h)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  if(A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  add_library(${target} STATIC ${srcs} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  set(qt "")
  foreach(c IN LISTS A_QT)
    list(APPEND qt Qt6::${c})
  endforeach()
  set(pqt "")
  foreach(c IN LISTS A_PRIVATE_QT)
    list(APPEND pqt Qt6::${c})
  endforeach()
  target_link_libraries(${target} PUBLIC ${A_DEPS} ${qt} Threads::Threads PRIVATE ${pqt})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
    # Rows are written with designated initialisers that name only what they set.
    -Wno-missing-field-initializers
    # Falling off the end of a function that returns a value is never meant.
    -Werror=return-type)
  if(VK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # One precompiled header serves the areas from the model up. The model
  # makes it: a header made with a Qt module's macro defined is refused by
  # units without it, and every area above the model has the model's Qt
  # modules and more. The platform, below the model, makes its own.
  if(target STREQUAL "vk_platform" OR target STREQUAL "vk_model")
    target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch.h)
  else()
    target_precompile_headers(${target} REUSE_FROM vk_model)
  endif()
  string(REPLACE ";" "," deps "${A_DEPS}")
  set_property(GLOBAL APPEND PROPERTY VK_LAYERS "${target}|${dir}|${deps}")
endfunction()

# Writes build/layers.txt (target|folder|direct area dependencies, one area a
# line) for the include check, so the check reads the same graph CMake links.
function(vk_write_layers)
  get_property(rows GLOBAL PROPERTY VK_LAYERS)
  string(REPLACE ";" "\n" text "${rows}")
  file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${text}\n")
endfunction()
