# The renewal in bulk and the window of renewal and CPI.
target_sources(modulo_facturacion PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RenovacionContratos.h ${CMAKE_CURRENT_LIST_DIR}/RenovacionContratos.cpp)
target_sources(modulo_facturacion PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/VentanaRenovacionEIPC.h ${CMAKE_CURRENT_LIST_DIR}/VentanaRenovacionEIPC.cpp)
