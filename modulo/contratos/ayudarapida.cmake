# The quick-help window that several windows fill and show, and the interfaces
# through which the main window hands its values to the windows it opens.
target_sources(modulo_contratos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AyudaRapida.h ${CMAKE_CURRENT_LIST_DIR}/AyudaRapida.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VentanasHijas.h)
