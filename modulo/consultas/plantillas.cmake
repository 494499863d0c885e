# The two template maintenance windows with their new-template dialog, and the
# folder picker of their global export. They close through the main window's
# routines and join its registry, so the queries' library builds on the main window's.
target_sources(modulo_consultas PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MantenimientoPlantillas.h ${CMAKE_CURRENT_LIST_DIR}/MantenimientoPlantillas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MantenimientoListados.h ${CMAKE_CURRENT_LIST_DIR}/MantenimientoListados.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MantenimientoFormularios.h ${CMAKE_CURRENT_LIST_DIR}/MantenimientoFormularios.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NuevoFormularioListado.h ${CMAKE_CURRENT_LIST_DIR}/NuevoFormularioListado.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SeleccionarDirectorio.h ${CMAKE_CURRENT_LIST_DIR}/SeleccionarDirectorio.cpp)
target_link_libraries(modulo_consultas PUBLIC modulo_contratos modulo_datos)
