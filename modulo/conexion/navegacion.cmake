# The window registry, the interfaces through which the main window hands its
# values to the windows it opens, and the navigation the windows ask of it.
# Qt only: every window folder reaches them without reaching the main window.
target_sources(modulo_conexion PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RegistroVentanas.h ${CMAKE_CURRENT_LIST_DIR}/RegistroVentanas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VentanasHijas.h
  ${CMAKE_CURRENT_LIST_DIR}/Navegacion.h ${CMAKE_CURRENT_LIST_DIR}/Navegacion.cpp)
