# Tests of the Excel export: the workbook read back from its zip, the window
# driven with scripted answers, the named column sets.
add_executable(test_qvlib_exportacion
  ${CMAKE_CURRENT_LIST_DIR}/exportacion_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lector_xlsx.h
  ${CMAKE_CURRENT_LIST_DIR}/datos_exportacion.h
  ${CMAKE_CURRENT_LIST_DIR}/test_exportador_excel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_ventana_exportacion.cpp)
target_link_libraries(test_qvlib_exportacion PRIVATE qvlib tarvo_fixture GTest::gtest Qt6::Widgets Qt6::Test)
tarvo_add_gtest(test_qvlib_exportacion)
