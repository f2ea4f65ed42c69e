# fplan and fplan-summary: placement files checked for legality, seeds, bad
# options, signals, fixed outlines and merged summaries.
fplan_test(test_fplan_cli test_fplan_cli.cpp)
find_package(nlohmann_json REQUIRED)
target_link_libraries(test_fplan_cli PRIVATE bookshelf fplan_model nlohmann_json::nlohmann_json)
add_dependencies(test_fplan_cli fplan fplan-summary)

# fplan under shell habits: option prefixes, outputs that are devices,
# pipes or links, a closed standard output, the summary's values.
fplan_test(test_fplan_habits test_fplan_habits.cpp)
target_link_libraries(test_fplan_habits PRIVATE bookshelf fplan_model nlohmann_json::nlohmann_json)
add_dependencies(test_fplan_habits fplan fplan-summary)

# Pads as fixed points of a fixed outline: the reported wire recomputed with
# the pads of each model, and the chip-following pads without an outline.
fplan_test(test_fplan_pads test_fplan_pads.cpp)
target_link_libraries(test_fplan_pads PRIVATE bookshelf fplan_model nlohmann_json::nlohmann_json)
add_dependencies(test_fplan_pads fplan)

fplan_test(test_soft_grid test_soft_grid.cpp)
target_link_libraries(test_soft_grid PRIVATE input units nlohmann_json::nlohmann_json)
add_dependencies(test_soft_grid fplan fplan-plot)
