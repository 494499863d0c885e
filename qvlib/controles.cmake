# The library's data-aware controls: edit, button, grid with saved layouts,
# combos, date picker, image, radio groups, group box, and the memory table.
target_sources(qvlib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/qvEtiquetas.h ${CMAKE_CURRENT_LIST_DIR}/qvEtiquetas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qvDBEdit.h ${CMAKE_CURRENT_LIST_DIR}/qvDBEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qvButton.h ${CMAKE_CURRENT_LIST_DIR}/qvButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qvDBGrid.h ${CMAKE_CURRENT_LIST_DIR}/qvDBGrid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qvGuardadoRejillas.h ${CMAKE_CURRENT_LIST_DIR}/qvGuardadoRejillas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qvDBComboBox.h ${CMAKE_CURRENT_LIST_DIR}/qvDBComboBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qvDBLookupCombo.h ${CMAKE_CURRENT_LIST_DIR}/qvDBLookupCombo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qvDBDateTimePicker.h ${CMAKE_CURRENT_LIST_DIR}/qvDBDateTimePicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qvDBImage.h ${CMAKE_CURRENT_LIST_DIR}/qvDBImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qvDBRadioGroup.h ${CMAKE_CURRENT_LIST_DIR}/qvRadioGroup.h
  ${CMAKE_CURRENT_LIST_DIR}/qvGroupBox.h ${CMAKE_CURRENT_LIST_DIR}/qvMarcos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qvMemoryTable.h ${CMAKE_CURRENT_LIST_DIR}/qvMemoryTable.cpp)
target_link_libraries(qvlib PUBLIC plataforma_sistema)
