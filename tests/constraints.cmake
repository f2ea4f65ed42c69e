# Constraints: the file, the feasibility checks and the violations of the
# library; fplan --constraints and fplan-check on small designs; the
# documented example against the reader and the JSON schema.
fplan_test(test_constraints test_constraints.cpp)
target_link_libraries(test_constraints PRIVATE fplan_constraints)

# fplan --constraints and fplan-check as a user runs them; the search keeping
# every block to its orientation policy.
fplan_test(test_constraints_cli test_constraints_cli.cpp test_orientation_cli.cpp)
find_package(nlohmann_json REQUIRED)
target_link_libraries(test_constraints_cli PRIVATE nlohmann_json::nlohmann_json)
add_dependencies(test_constraints_cli fplan fplan-check)

# The schema against the documented examples (and files it must refuse).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME Constraints.SchemaTakesTheDocumentedExamples
           COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/constraints_schema.py ${PROJECT_SOURCE_DIR})
endif()

# Blocks a Bookshelf design's .pl fixes: the reader, their joining the
# constraints, and fplan's runs checked against them.
fplan_test(test_pl_fixed test_pl_fixed.cpp)
target_link_libraries(test_pl_fixed PRIVATE bookshelf fplan_constraints nlohmann_json::nlohmann_json)
add_dependencies(test_pl_fixed fplan)
