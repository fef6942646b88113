# Tests of src/core/comm
kro_core_test(test_kroprotocol comm/test_kroprotocol.cpp)
kro_core_test(test_linkframe comm/test_linkframe.cpp)

# The link tests run against kro-sim (and socat for serial lines).
add_library(kro_link_testkit STATIC comm/LinkTestKit.cpp comm/TcpPeer.cpp)
target_link_libraries(kro_link_testkit PUBLIC kro_core kro_testkit GTest::gtest)
foreach(t test_mblinker test_linkoutcome test_linkpeers test_krosim test_linkleaks)
  kro_core_test(${t} comm/${t}.cpp)
  target_link_libraries(${t} PRIVATE kro_link_testkit)
  add_dependencies(${t} kro-sim)
endforeach()

# The recorder, driven by hand and against kro-sim.
kro_core_test(test_krodevice comm/test_krodevice.cpp)
target_link_libraries(test_krodevice PRIVATE kro_link_testkit)
add_dependencies(test_krodevice kro-sim)

# The history download against kro-sim.
kro_core_test(test_krohistory comm/test_krohistory.cpp)
target_link_libraries(test_krohistory PRIVATE kro_link_testkit)
add_dependencies(test_krohistory kro-sim)
