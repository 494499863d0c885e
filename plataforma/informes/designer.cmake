# The end-user designer: window, drawing of the bands, set-up dialogs, property editor.
target_sources(plataforma_informes PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/designer.h ${CMAKE_CURRENT_LIST_DIR}/designer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/designerscene.h ${CMAKE_CURRENT_LIST_DIR}/designerscene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/designerdialogs.h ${CMAKE_CURRENT_LIST_DIR}/designerdialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/designerprops.cpp)
