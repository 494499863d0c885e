# The conditions that the lists of the yearly round put on a contract.
target_sources(modulo_facturacion PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CondicionesContrato.h ${CMAKE_CURRENT_LIST_DIR}/CondicionesContrato.cpp)
# The yearly CPI increase: the proposal of one contract and its application.
target_sources(modulo_facturacion PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/IncrementoIPC.h ${CMAKE_CURRENT_LIST_DIR}/IncrementoIPC.cpp)
target_sources(modulo_facturacion PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AlbaranesIPC.h ${CMAKE_CURRENT_LIST_DIR}/AlbaranesIPC.cpp)
target_sources(modulo_facturacion PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RenovacionContratos.h ${CMAKE_CURRENT_LIST_DIR}/RenovacionContratos.cpp)
target_sources(modulo_facturacion PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/VentanaRenovacionEIPC.h ${CMAKE_CURRENT_LIST_DIR}/VentanaRenovacionEIPC.cpp)
