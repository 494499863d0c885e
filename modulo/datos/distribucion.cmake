# Distribution: the route-ordered list of shipping addresses and its operations.
target_sources(modulo_datos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ListaRutaOrden.h ${CMAKE_CURRENT_LIST_DIR}/ListaRutaOrden.cpp)
