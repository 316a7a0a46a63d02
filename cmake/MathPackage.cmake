# Installs the math library as a package: the static library, its two headers under
# include/quorvel/math/, a CMake package (lib/cmake/Quorvel: QuorvelConfig.cmake, its version
# file and the exported target Quorvel::math) and a pkg-config file (quorvel-math.pc).
# Included by math/CMakeLists.txt; everything goes to the "math" install component.
include(CMakePackageConfigHelpers)

# The installed headers need C++11; users get at least that from the target.
target_compile_features(quorvel_math INTERFACE cxx_std_11)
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

# The pkg-config file names the folders the library is installed in, with the prefix given at
# install time (`cmake --install --prefix`, CPack's staging), so it is written then, by
# quorvel-math-pc.cmake.
configure_file(${PROJECT_SOURCE_DIR}/cmake/quorvel-math-pc.cmake.in
               ${PROJECT_BINARY_DIR}/quorvel-math-pc.cmake @ONLY)
install(SCRIPT ${PROJECT_BINARY_DIR}/quorvel-math-pc.cmake COMPONENT math)
