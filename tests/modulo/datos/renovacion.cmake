# Contract renewal and the address labels, on fresh demo databases.
add_executable(test_renovacion_etiquetas
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_renovacion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_etiquetas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../consultas/direcciones_masa.h
  ${CMAKE_CURRENT_LIST_DIR}/../consultas/direcciones_masa.cpp)
target_link_libraries(test_renovacion_etiquetas PRIVATE modulo_datos tarvo_fixture anfitrion GTest::gtest)
# The other user of the two-user case is TarvoModulo itself.
target_compile_definitions(test_renovacion_etiquetas PRIVATE TARVO_MODULO_BIN="$<TARGET_FILE:TarvoModulo>")
add_dependencies(test_renovacion_etiquetas TarvoModulo)
tarvo_add_gtest(test_renovacion_etiquetas)
