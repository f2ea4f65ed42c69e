# fplan --start: the placement reader, runs from a placement, refusals.
fplan_test(test_fplan_start test_fplan_start.cpp)
target_link_libraries(test_fplan_start PRIVATE fplan_cli)
add_dependencies(test_fplan_start fplan)
