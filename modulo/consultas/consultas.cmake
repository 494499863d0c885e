# The query windows: their common base and the six windows over the contract
# data module's queries. A library of their own, since they use the main
# window's routines; the program registers them in its window registry.
add_library(modulo_consultas_ventanas STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ConsultaBase.h ${CMAKE_CURRENT_LIST_DIR}/ConsultaBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsultasVentanas.h ${CMAKE_CURRENT_LIST_DIR}/ConsultaContratos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsultasVencimientosClientes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsultasClientesVencimientos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsultasClientes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsultasClientesConceptos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsultasConceptosClientes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsultasVencimientosPlanning.cpp)
target_include_directories(modulo_consultas_ventanas PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(modulo_consultas_ventanas PUBLIC modulo_contratos modulo_datos modulo_conexion qvlib
                      plataforma_ui Qt6::Widgets)
