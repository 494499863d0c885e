# The purge and restore of deleted contracts and the cancellation-incongruence
# list, opened from the main window over a fresh demo database.
target_sources(test_principal PRIVATE ${CMAKE_CURRENT_LIST_DIR}/test_depuracion.cpp)
