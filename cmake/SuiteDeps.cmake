# Third-party libraries: libpng and zlib. Native builds use Debian's packages;
# the Windows builds use the static libpng that scripts/build-libpng made and
# Debian's mingw zlib.
if(WIN32)
    set(SUITE_LIBPNG_PREFIX "" CACHE PATH "Prefix of the static libpng built for this target")
    if(NOT SUITE_LIBPNG_PREFIX OR NOT EXISTS ${SUITE_LIBPNG_PREFIX}/lib/libpng.a)
        message(FATAL_ERROR "SUITE_LIBPNG_PREFIX must name a libpng build for this target (scripts/setup makes one)")
    endif()
    string(REGEX REPLACE "-g\\+\\+.*$" "" _triplet_compiler "${CMAKE_CXX_COMPILER}")
    get_filename_component(_triplet ${_triplet_compiler} NAME)
    add_library(suite_zlib STATIC IMPORTED GLOBAL)
    set_target_properties(suite_zlib PROPERTIES IMPORTED_LOCATION /usr/${_triplet}/lib/libz.a
                                                INTERFACE_INCLUDE_DIRECTORIES /usr/${_triplet}/include)
    add_library(suite_png STATIC IMPORTED GLOBAL)
    set_target_properties(suite_png PROPERTIES IMPORTED_LOCATION ${SUITE_LIBPNG_PREFIX}/lib/libpng.a
                                               INTERFACE_INCLUDE_DIRECTORIES ${SUITE_LIBPNG_PREFIX}/include
                                               INTERFACE_LINK_LIBRARIES suite_zlib)
else()
    find_package(PNG REQUIRED)
    add_library(suite_png INTERFACE)
    target_link_libraries(suite_png INTERFACE PNG::PNG)
endif()
