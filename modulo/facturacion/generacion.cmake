# The billing run: the selection of due dates, the list to mark and the
# generation of delivery notes, over the contract windows' library.
target_sources(modulo_facturacion PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MantenimientoGenerarAlbaranes.h ${CMAKE_CURRENT_LIST_DIR}/MantenimientoGenerarAlbaranes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListaVencimientosFacturar.h ${CMAKE_CURRENT_LIST_DIR}/ListaVencimientosFacturar.cpp)
target_link_libraries(modulo_facturacion PUBLIC modulo_contratos)
