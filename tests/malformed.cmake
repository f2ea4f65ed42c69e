# Malformed module files through morvane and quenlix, and the replay of the fuzz
# corpus and regression inputs through the fuzz harness.
fplan_test(test_malformed test_malformed.cpp)
add_dependencies(test_malformed morvane quenlix)

fplan_test(test_fuzz_replay ${PROJECT_SOURCE_DIR}/fuzz/replay_test.cpp ${PROJECT_SOURCE_DIR}/fuzz/fuzz_harness.cpp
  ${PROJECT_SOURCE_DIR}/fuzz/input_harness.cpp)
find_package(nlohmann_json REQUIRED)
target_link_libraries(test_fuzz_replay PRIVATE search input fplan_constraints nlohmann_json::nlohmann_json)
target_include_directories(test_fuzz_replay PRIVATE ${PROJECT_SOURCE_DIR})
