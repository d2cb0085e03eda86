# Compile settings shared by every target of the project.
add_library(norvel_common INTERFACE)
target_compile_options(norvel_common INTERFACE
    -Wall -Wextra -pedantic -Wshadow -Wold-style-cast -Woverloaded-virtual -Wnon-virtual-dtor
    -Wcast-qual)
if(NORVEL_WERROR)
    target_compile_options(norvel_common INTERFACE -Werror)
endif()
target_compile_definitions(norvel_common INTERFACE
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_DISABLE_DEPRECATED_BEFORE=0x060000)

# The product's code spells out every conversion between bytes and text; the
# tests may use plain literals.
set(NORVEL_STRICT_STRING_DEFINITIONS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING)

if(NORVEL_SANITIZE AND NORVEL_TSAN)
    message(FATAL_ERROR "NORVEL_SANITIZE and NORVEL_TSAN cannot be combined")
endif()
if(NORVEL_SANITIZE)
    set(NORVEL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(NORVEL_TSAN)
    set(NORVEL_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(NORVEL_SANITIZER_FLAGS)
    # Applied globally so that the device libraries and the tests are
    # instrumented like the program.
    add_compile_options(${NORVEL_SANITIZER_FLAGS})
    add_link_options(${NORVEL_SANITIZER_FLAGS})
else()
    # The hardening Debian builds its packages with: checked buffer functions
    # where the compiler knows the sizes (they need the optimizer), a stack
    # protector, and relocations made read-only before the program starts.
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2> -fstack-protector-strong)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

# A static library of the program: its sources, the libraries it uses (after
# PRIVATE, the ones it uses only inside), the source folder as its include
# folder and the shared compile settings.
function(norvel_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC norvel_common ${ARG_LIBS})
endfunction()
