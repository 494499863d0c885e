# The filter dialog over a list, the saved search filters and the column chooser,
# on a fresh demo database.
add_executable(test_filtros ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/test_filtros.cpp)
target_link_libraries(test_filtros PRIVATE modulo_contratos tarvo_fixture GTest::gtest Qt6::Test)
tarvo_add_gtest(test_filtros)
