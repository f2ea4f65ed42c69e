# DEF and LEF: the text of a hand-made layout, and fplan's placements read
# back by KLayout (Debian's klayout; the end-to-end test skips without it).
fplan_test(test_exchange test_exchange.cpp)
find_package(nlohmann_json REQUIRED)
target_link_libraries(test_exchange PRIVATE exchange bookshelf fplan_model nlohmann_json::nlohmann_json)
add_dependencies(test_exchange fplan)
