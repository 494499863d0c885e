# The filter dialog of the lists, the save dialog of the search filters and the column chooser.
target_sources(modulo_contratos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DialogoFiltrar.h ${CMAKE_CURRENT_LIST_DIR}/DialogoFiltrar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InsertarFiltroQuery.h ${CMAKE_CURRENT_LIST_DIR}/InsertarFiltroQuery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SeleccionColumnas.h ${CMAKE_CURRENT_LIST_DIR}/SeleccionColumnas.cpp)
# The maintenance window of the saved search filters.
target_sources(modulo_contratos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MantenimientoFiltrosBusquedas.h ${CMAKE_CURRENT_LIST_DIR}/MantenimientoFiltrosBusquedas.cpp)
