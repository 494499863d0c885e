# The distribution windows: the route configuration and printing window with its
# dialogs (selection, adding addresses, address card, customer zone, position)
# and the shipping-address query. A library of their own, over the route list
# and the query windows' base; the program registers them in its window registry.
add_library(modulo_distribucion_ventanas STATIC
  ${CMAKE_CURRENT_LIST_DIR}/BusquedasDistribucion.h ${CMAKE_CURRENT_LIST_DIR}/BusquedasDistribucion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OrdenRejillaDistribucion.h ${CMAKE_CURRENT_LIST_DIR}/OrdenRejillaDistribucion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SeleccionDireccionRutaOrden.h ${CMAKE_CURRENT_LIST_DIR}/SeleccionDireccionRutaOrden.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SeleccionarDireccionesEnvio.h ${CMAKE_CURRENT_LIST_DIR}/SeleccionarDireccionesEnvio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FichaDireccionEnvio.h ${CMAKE_CURRENT_LIST_DIR}/FichaDireccionEnvio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FichaCliente.h ${CMAKE_CURRENT_LIST_DIR}/FichaCliente.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VentanaMoverLineaaPosicion.h ${CMAKE_CURRENT_LIST_DIR}/VentanaMoverLineaaPosicion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsultasDistribucionOrden.h ${CMAKE_CURRENT_LIST_DIR}/ConsultasDistribucionOrden.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsultasDistribucion.h ${CMAKE_CURRENT_LIST_DIR}/ConsultasDistribucion.cpp)
target_include_directories(modulo_distribucion_ventanas PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(modulo_distribucion_ventanas PUBLIC modulo_consultas_ventanas modulo_consultas modulo_contratos
                      modulo_datos modulo_conexion qvlib plataforma_ui Qt6::Widgets)
