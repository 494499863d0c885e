# ExportarExcel: the export window shown over a list with the shared routines.
add_executable(test_modulo_varios_excel
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_varios_excel.cpp)
target_link_libraries(test_modulo_varios_excel PRIVATE modulo_conexion tarvo_fixture GTest::gtest Qt6::Widgets)
tarvo_add_gtest(test_modulo_varios_excel)
