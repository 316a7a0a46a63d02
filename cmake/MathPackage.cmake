# Installs the math library as a package: the static library, its two headers under
# include/quorvel/math/, a CMake package (lib/cmake/Quorvel: QuorvelConfig.cmake, its version
# file and the exported target Quorvel::math) and a pkg-config file (quorvel-math.pc).
# Included by math/CMakeLists.txt; everything goes to the "math" install component.
include(CMakePackageConfigHelpers)

# The headers need C++17 (type traits' _v forms); users get that from the target.
target_compile_features(quorvel_math INTERFACE cxx_std_17)
target_include_directories(quorvel_math INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(quorvel_math PROPERTIES EXPORT_NAME math)

set(quorvel_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Quorvel)
install(TARGETS quorvel_math EXPORT QuorvelTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT math)
install(FILES ${PROJECT_SOURCE_DIR}/math/matrix.h ${PROJECT_SOURCE_DIR}/math/vector.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorvel/math COMPONENT math)
install(EXPORT QuorvelTargets NAMESPACE Quorvel:: DESTINATION ${quorvel_cmake_dir}
        COMPONENT math)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuorvelConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/QuorvelConfig.cmake
                              INSTALL_DESTINATION ${quorvel_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuorvelConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuorvelConfig.cmake
              ${PROJECT_BINARY_DIR}/QuorvelConfigVersion.cmake
        DESTINATION ${quorvel_cmake_dir} COMPONENT math)

# The pkg-config file finds the prefix from its own place, so the installed tree can move.
file(RELATIVE_PATH quorvel_pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/quorvel-math.pc.in
               ${PROJECT_BINARY_DIR}/quorvel-math.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quorvel-math.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT math)
