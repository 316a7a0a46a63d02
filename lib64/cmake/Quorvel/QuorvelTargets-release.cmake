#----------------------------------------------------------------
# Generated CMake target import file for configuration "Release".
#----------------------------------------------------------------

# Commands may need to know the format version.
set(CMAKE_IMPORT_FILE_VERSION 1)

# Import target "Quorvel::math" for configuration "Release"
set_property(TARGET Quorvel::math APPEND PROPERTY IMPORTED_CONFIGURATIONS RELEASE)
set_target_properties(Quorvel::math PROPERTIES
  IMPORTED_LINK_INTERFACE_LANGUAGES_RELEASE "CXX"
  IMPORTED_LOCATION_RELEASE "/work/wt/pkg/lib64/libquorvel_math.a"
  )

list(APPEND _cmake_import_check_targets Quorvel::math )
list(APPEND _cmake_import_check_files_for_Quorvel::math "/work/wt/pkg/lib64/libquorvel_math.a" )

# Commands beyond this point should not need to know the version.
set(CMAKE_IMPORT_FILE_VERSION)
