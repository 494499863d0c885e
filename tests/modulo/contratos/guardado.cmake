# A save that fails is told and keeps the edit: the contract window's saves, and the
# main window's question before a reopen would throw a pending edit away.
target_sources(test_mantenimiento_contratos PRIVATE ${CMAKE_CURRENT_LIST_DIR}/test_contratos_guardado.cpp)
target_sources(test_principal PRIVATE ${CMAKE_CURRENT_LIST_DIR}/test_principal_cambios.cpp)
