# Checks that every class's members are defined in the folder of the header
# that declares the class. (That calls run only down the floors, the link
# check of each floor's library makes sure: cmake/floors.cmake.)
#
#     cmake -DROOT=<source folder> -P scripts/check_floors.cmake
#
# Prints each fault and fails when there is one.

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/floors.cmake)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -P check_floors.cmake")
endif()

set(faults 0)
set(idchar "[A-Za-z_0-9]")

# Every class a header declares, with its folder.
foreach(folder IN LISTS TM_FLOORS)
  file(GLOB headers "${ROOT}/${folder}/*.h")
  foreach(header IN LISTS headers)
    file(STRINGS "${header}" lines REGEX "^class ${idchar}+ *[:{]")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "^class (${idchar}+)" _ "${line}")
      set(home_${CMAKE_MATCH_1} ${folder})
    endforeach()
  endforeach()
endforeach()

foreach(folder IN LISTS TM_FLOORS)
  file(GLOB sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH name "${ROOT}" "${source}")
    # Definitions outside a class body start at the line's first column.
    file(STRINGS "${source}" definitions REGEX "^[A-Za-z_:].*${idchar}+::~?${idchar}+\\(")
    foreach(line IN LISTS definitions)
      string(REGEX MATCH "(${idchar}+)::(~?${idchar}+)\\(" _ "${line}")
      set(class ${CMAKE_MATCH_1})
      if(DEFINED home_${class} AND NOT home_${class} STREQUAL folder)
        message("${name} defines ${class}::${CMAKE_MATCH_2}, whose class is in ${home_${class}}/")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} faults in the floors")
endif()
