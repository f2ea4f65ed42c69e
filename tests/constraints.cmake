# Constraints: the file, the feasibility checks and the violations of the
# library; fplan --constraints and fplan-check on small designs; the
# documented example against the reader and the JSON schema.
fplan_test(test_constraints test_constraints.cpp)
target_link_libraries(test_constraints PRIVATE fplan_constraints)
