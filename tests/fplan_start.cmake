# fplan --start: the placement reader, runs from a placement, refusals.
fplan_test(test_fplan_start test_fplan_start.cpp)
target_link_libraries(test_fplan_start PRIVATE fplan_cli)
target_compile_definitions(test_fplan_start PRIVATE FPLAN_EXE="$<TARGET_FILE:fplan>")
add_dependencies(test_fplan_start fplan)
