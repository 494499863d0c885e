# The parameters dialog of the bank-remittance generator (modulo/datos/GenerarRemesa).
target_sources(modulo_facturacion PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DialogoDatosPresentadorRemesa.h ${CMAKE_CURRENT_LIST_DIR}/DialogoDatosPresentadorRemesa.cpp)
