# The randomized clerk: its library (the steps it chooses, the model and the
# checks, the runs watched from outside and their shrinking), the program that
# runs it at length (build/bin/empleado_aleatorio) and the suite's seeds and
# replays.
add_library(tarvo_empleado STATIC
  ${CMAKE_CURRENT_LIST_DIR}/empleado/empleado.h
  ${CMAKE_CURRENT_LIST_DIR}/empleado/empleado_caso.cpp
  ${CMAKE_CURRENT_LIST_DIR}/empleado/empleado_ventanas.h
  ${CMAKE_CURRENT_LIST_DIR}/empleado/empleado_ventanas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/empleado/empleado_modelo.h
  ${CMAKE_CURRENT_LIST_DIR}/empleado/empleado_modelo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/empleado/empleado_hijo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/empleado/empleado_ronda.cpp)
target_link_libraries(tarvo_empleado PUBLIC modulo_programa tarvo_fixture Qt6::Widgets)

add_executable(empleado_aleatorio ${CMAKE_CURRENT_LIST_DIR}/empleado/empleado_aleatorio.cpp)
target_link_libraries(empleado_aleatorio PRIVATE tarvo_empleado)
add_dependencies(empleado_aleatorio kelvo)

# The suite's part: fixed seeds on each window, and the cases kept in casos/.
add_executable(test_empleado_aleatorio ${CMAKE_CURRENT_LIST_DIR}/empleado/test_empleado_aleatorio.cpp)
target_link_libraries(test_empleado_aleatorio PRIVATE tarvo_empleado GTest::gtest_main)
target_compile_definitions(test_empleado_aleatorio PRIVATE
  EMPLEADO_BIN="$<TARGET_FILE:empleado_aleatorio>" KELVO_BIN="$<TARGET_FILE:kelvo>"
  EMPLEADO_CASOS="${CMAKE_CURRENT_LIST_DIR}/empleado/casos"
  EMPLEADO_FALLOS="${CMAKE_BINARY_DIR}/empleado-fallos")
add_dependencies(test_empleado_aleatorio empleado_aleatorio kelvo)
tarvo_add_gtest(test_empleado_aleatorio)
