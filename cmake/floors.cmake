# The floors of the code, top to bottom. A folder's code uses only its own
# folder and the folders below it: each folder is a library that links only
# to the floors below (tm_floor), and scripts/check_floors.cmake checks that
# every class's members are defined in its own folder.
set(TM_FLOORS app game windows records robots core framework assets)

# tm_floor(<folder> [EXCLUDE <file>...] [LINKS <library>...])
#
# Builds the folder's .cpp and .h files (all but EXCLUDE) as the static
# library tm_<folder>, with PUBLIC links to LINKS: other floors' libraries,
# which must lie below the folder, and outside libraries. A new file in the
# folder needs no change here.
#
# A static library alone does not show a call up the floors: its objects
# are only pulled into a program that needs them, and there the upper floor
# is at hand. So each floor also gets a link check, tm_<folder>_linkcheck: an
# empty program that takes in every object of the library (whole archive)
# and links only what the library links. A call into a floor above leaves
# its symbol undefined there, and the build fails with "undefined reference".
function(tm_floor folder)
  cmake_parse_arguments(FLOOR "" "" "EXCLUDE;LINKS" ${ARGN})
  list(FIND TM_FLOORS ${folder} rank)
  # A floor's library is tm_<folder>, or says its folder in TM_FLOOR.
  foreach(lib IN LISTS FLOOR_LINKS)
    set(below)
    if(lib MATCHES "^tm_(.+)$" AND CMAKE_MATCH_1 IN_LIST TM_FLOORS)
      set(below ${CMAKE_MATCH_1})
    elseif(TARGET ${lib})
      get_target_property(below ${lib} TM_FLOOR)
    endif()
    if(below)
      list(FIND TM_FLOORS ${below} below_rank)
      if(NOT below_rank GREATER rank)
        message(FATAL_ERROR "tm_${folder} links to ${lib}, which is not below ${folder}/")
      endif()
    endif()
  endforeach()

  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  foreach(name IN LISTS FLOOR_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${name})
  endforeach()
  add_library(tm_${folder} STATIC ${sources})
  set_target_properties(tm_${folder} PROPERTIES TM_FLOOR ${folder})
  target_include_directories(tm_${folder} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(tm_${folder} PUBLIC ${FLOOR_LINKS})

  set(main ${CMAKE_BINARY_DIR}/linkcheck/main.cpp)
  file(CONFIGURE OUTPUT ${main} CONTENT "int main() { return 0; }\n")
  add_executable(tm_${folder}_linkcheck ${main})
  target_link_libraries(tm_${folder}_linkcheck PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,tm_${folder}>")
  set_target_properties(tm_${folder}_linkcheck PROPERTIES AUTOMOC OFF
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/linkcheck)
endfunction()
