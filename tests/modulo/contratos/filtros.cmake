# The filter dialog over a list, the saved search filters and the column chooser,
# on a fresh demo database.
add_executable(test_filtros ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/test_filtros.cpp)
target_link_libraries(test_filtros PRIVATE modulo_contratos tarvo_fixture GTest::gtest Qt6::Test)
tarvo_add_gtest(test_filtros)

# The maintenance window of the saved search filters, and the base form's search
# button reaching the filter dialog.
add_executable(test_mantenimiento_filtros ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_mantenimiento_filtros.cpp)
target_link_libraries(test_mantenimiento_filtros PRIVATE modulo_contratos tarvo_fixture GTest::gtest Qt6::Test)
tarvo_add_gtest(test_mantenimiento_filtros)
