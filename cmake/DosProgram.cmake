# DosProgram.cmake: builds real-mode DOS .COM programs with the project's g++ (-m16) and GNU ld, apart from every host flag.
#
#   include(cmake/DosProgram.cmake)
#   onbname_add_dos_program(<target> <FILE.COM> [CHECK_STACK] [LAST_ACT] <sources>... [DEFINES <macro>...])
#
# The sources (relative to the calling folder) are compiled together with the
# DOS platform (src/platform/dos, src/platform/error_text.cpp) and the string
# kernels of this CPU (src/namesfile/search_scasb.cpp) by explicit g++
# commands, so CMAKE_CXX_FLAGS, sanitizers and the host target's options never
# reach them. The .COM lands in the top build folder; after each link one line
# gives its size and one the memory its block takes at start and keeps while
# it runs a command through the interpreter (the copy of the environment
# comes on top, sized at start). With
# CHECK_STACK, cmake/stack_depth.py then sums the frames of the deepest call
# path (g++'s -fcallgraph-info, written by the link-time optimiser for the
# code as linked) and fails the build unless the reserve (DOS_STACK_SIZE in
# com.ld) is at least twice that. Every link is followed by
# cmake/resident_check.py, which fails the build when the resident part
# (src/platform/dos/last_act.S) refers to anything above itself and the last
# act's room; with LAST_ACT (a program that runs os_run_last), also when the
# resident stack (DOS_LAST_STACK_SIZE) is less than twice what the last act
# takes of it. DEFINES, last, are macros (NAME or NAME=value) that this
# program's sources are compiled with.
#
# The same file run with `cmake -P` (ONBNAME_DOS_COM and ONBNAME_DOS_MAP set)
# prints those two lines; the link step calls it that way.

if(CMAKE_SCRIPT_MODE_FILE)
    file(SIZE "${ONBNAME_DOS_COM}" size)
    file(STRINGS "${ONBNAME_DOS_MAP}" line REGEX "__image_paragraphs = " LIMIT_COUNT 1)
    if(NOT line MATCHES "(0x[0-9a-fA-F]+)")
        message(FATAL_ERROR "${ONBNAME_DOS_MAP}: no __image_paragraphs")
    endif()
    math(EXPR paragraphs "${CMAKE_MATCH_1}")
    math(EXPR whole "${paragraphs} * 16")
    file(STRINGS "${ONBNAME_DOS_MAP}" line REGEX "__transient_start = " LIMIT_COUNT 1)
    if(NOT line MATCHES "(0x[0-9a-fA-F]+)")
        message(FATAL_ERROR "${ONBNAME_DOS_MAP}: no __transient_start")
    endif()
    math(EXPR kept "${CMAKE_MATCH_1}")
    get_filename_component(name "${ONBNAME_DOS_COM}" NAME)
    message("${name}: ${size} bytes")
    message("${name}: ${whole} bytes (${paragraphs} paragraphs) at start, ${kept} kept while os_run_interpreter runs a command; the copy of the environment (its size and 64 bytes) on top of each")
    return()
endif()

include_guard(GLOBAL)

get_filename_component(ONBNAME_DOS_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." REALPATH)
set(ONBNAME_DOS_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

# g++ builds the DOS code even when the host build uses clang (fuzzing).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(ONBNAME_DOS_CXX "${CMAKE_CXX_COMPILER}" CACHE FILEPATH "g++ that builds the DOS programs")
else()
    find_program(ONBNAME_DOS_CXX NAMES g++ REQUIRED)
endif()
find_program(ONBNAME_DOS_OBJCOPY NAMES objcopy REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(ONBNAME_DOS_CXX_FLAGS
    -std=c++17 -m16 -march=i386 -Oz -ffreestanding -fno-exceptions -fno-rtti -nostdlib -fno-pie
    -fno-asynchronous-unwind-tables -fno-stack-protector -fcf-protection=none
    -fno-delete-null-pointer-checks -fno-tree-loop-distribute-patterns -fno-threadsafe-statics
    -ffunction-sections -fdata-sections
    # Size: no frame pointer, 4-byte stack alignment, arguments in registers
    # (every object of a program is built with the same convention).
    -fomit-frame-pointer -mpreferred-stack-boundary=2 -mregparm=3
    # Size, each measured on ONBNAME.COM: callee pops its stack arguments;
    # data aligned as the ABI asks, not to 32 bytes; no if-conversion (its
    # sequences are longer than the branch on i386); no loop header copies,
    # no shrink-wrapping, no inlining of small functions called more than
    # once, no switch lookup tables, no jump threading (which copies blocks),
    # no dominator passes, no dead-store pass (whose rewrites came out longer),
    # no saving of registers around calls in place of callee-saved ones;
    # no forward propagation of RTL, no replacement of a loop's final
    # values, no merging of the tails of blocks (each of these three
    # rewrites came out longer).
    -mrtd -malign-data=abi -fno-if-conversion -fno-tree-ch -fno-shrink-wrap
    -fno-inline-small-functions -fno-tree-switch-conversion -fno-tree-dominator-opts
    -fno-thread-jumps -fno-tree-dse -fno-caller-saves
    -fno-forward-propagate -fno-tree-scev-cprop -fno-tree-tail-merge
    # The whole program is optimised at link time: calls across files inline
    # and unused arguments go.
    -flto
    -Wall -Wextra -Werror)
set(ONBNAME_DOS_ASM_FLAGS -m16 -march=i386 -Wall -Werror)

set(ONBNAME_DOS_PLATFORM_SOURCES
    "${ONBNAME_DOS_ROOT}/src/platform/dos/start.S"
    "${ONBNAME_DOS_ROOT}/src/platform/dos/startup.cpp"
    "${ONBNAME_DOS_ROOT}/src/platform/dos/platform_dos.cpp"
    "${ONBNAME_DOS_ROOT}/src/platform/dos/last_act.cpp"
    "${ONBNAME_DOS_ROOT}/src/platform/dos/last_act.S"
    "${ONBNAME_DOS_ROOT}/src/platform/dos/take_back.S"
    "${ONBNAME_DOS_ROOT}/src/platform/dos/support.cpp"
    "${ONBNAME_DOS_ROOT}/src/platform/error_text.cpp")
# The names database readers' string kernels for this CPU (REPNE SCASB), the
# host's being SSE2's: with every program, as the platform is; the link
# keeps only what a program calls.
set(ONBNAME_DOS_SEARCH_SOURCES "${ONBNAME_DOS_ROOT}/src/namesfile/search_scasb.cpp")

function(onbname_add_dos_program TARGET_NAME OUTPUT_FILE_NAME)
    set(work "${CMAKE_CURRENT_BINARY_DIR}/${TARGET_NAME}.dos")
    file(MAKE_DIRECTORY "${work}")
    set(com "${CMAKE_BINARY_DIR}/${OUTPUT_FILE_NAME}")
    set(map "${work}/${OUTPUT_FILE_NAME}.map")
    set(script "${ONBNAME_DOS_ROOT}/src/platform/dos/com.ld")

    set(sources)
    cmake_parse_arguments(PARSE_ARGV 2 arg "CHECK_STACK;LAST_ACT" "" "DEFINES")
    foreach(source IN LISTS arg_UNPARSED_ARGUMENTS ONBNAME_DOS_PLATFORM_SOURCES ONBNAME_DOS_SEARCH_SOURCES)
        get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        list(APPEND sources "${source}")
    endforeach()
    list(REMOVE_DUPLICATES sources)  # a caller may list a platform source too

    set(objects)
    foreach(source IN LISTS sources)
        file(RELATIVE_PATH name "${ONBNAME_DOS_ROOT}" "${source}")
        string(REGEX REPLACE "[/\\.:]" "_" name "${name}")
        set(object "${work}/${name}.o")
        if(source MATCHES "\\.S$")
            set(flags ${ONBNAME_DOS_ASM_FLAGS})
        else()
            set(flags ${ONBNAME_DOS_CXX_FLAGS})
        endif()
        foreach(define IN LISTS arg_DEFINES)
            list(APPEND flags "-D${define}")
        endforeach()
        add_custom_command(
            OUTPUT "${object}"
            COMMAND "${ONBNAME_DOS_CXX}" ${flags} "-I${ONBNAME_DOS_ROOT}/src" "-I${ONBNAME_DOS_ROOT}"
                    -MD -MF "${object}.d" -c "${source}" -o "${object}"
            DEPENDS "${source}"
            DEPFILE "${object}.d"
            COMMENT "DOS ${OUTPUT_FILE_NAME}: compiling ${name}"
            VERBATIM)
        list(APPEND objects "${object}")
    endforeach()

    # g++ links (so the link-time optimiser runs) into an ELF file laid out
    # by com.ld: --gc-sections works for ELF output only, and --oformat wins
    # over the script's OUTPUT_FORMAT. objcopy then takes the flat image.
    set(kept "${work}/program.elf")
    # The call graph with frame sizes of the code as linked: one partition,
    # so one file, written where -dumpdir says.
    set(graph "${work}/ltrans0.ltrans.ci")
    set(stack_check)
    if(arg_CHECK_STACK)
        # Fails the build when the stack reserve is not twice the deepest stack.
        set(stack_check COMMAND "${Python3_EXECUTABLE}" "${ONBNAME_DOS_ROOT}/cmake/stack_depth.py"
            --name "${OUTPUT_FILE_NAME}" --entry dos_start --entry-frame 4 --linker-script "${script}"
            --symbols "${kept}" "${graph}")
    endif()
    # The resident part's check; with LAST_ACT it follows the last act's
    # every path for the stack it takes too.
    set(resident_check "${Python3_EXECUTABLE}" "${ONBNAME_DOS_ROOT}/cmake/resident_check.py"
        --name "${OUTPUT_FILE_NAME}")
    if(arg_LAST_ACT)
        list(APPEND resident_check --last-act dos_last_act)
    endif()
    add_custom_command(
        OUTPUT "${com}"
        BYPRODUCTS "${kept}" "${map}" "${graph}"
        COMMAND "${ONBNAME_DOS_CXX}" ${ONBNAME_DOS_CXX_FLAGS} -static -no-pie
                -flto-partition=one -fcallgraph-info=su "-dumpdir" "${work}/"
                -Wl,-m,elf_i386 -Wl,--oformat=elf32-i386 -Wl,--build-id=none -Wl,--no-warn-rwx-segments -Wl,--gc-sections
                -Wl,--emit-relocs "-Wl,-T,${script}" -Wl,--orphan-handling=error "-Wl,-Map=${map}"
                -o "${kept}" ${objects}
        COMMAND "${ONBNAME_DOS_OBJCOPY}" -O binary "${kept}" "${com}"
        # The constant data's sum, which the take-back checks after each command.
        COMMAND "${Python3_EXECUTABLE}" "${ONBNAME_DOS_ROOT}/cmake/rodata_sum.py" --name "${OUTPUT_FILE_NAME}"
                --symbols "${kept}" "${com}"
        # The constant data, the code and .data packed in the file; start-up
        # unpacks them, the take-back the constant data again.
        COMMAND "${Python3_EXECUTABLE}" "${ONBNAME_DOS_ROOT}/cmake/dos_pack.py" --name "${OUTPUT_FILE_NAME}"
                --symbols "${kept}" "${com}"
        # Fails the build when the resident part reaches above itself and its room.
        COMMAND ${resident_check} "${kept}"
        COMMAND "${CMAKE_COMMAND}" "-DONBNAME_DOS_COM=${com}" "-DONBNAME_DOS_MAP=${map}"
                -P "${ONBNAME_DOS_SCRIPT}"
        ${stack_check}
        DEPENDS ${objects} "${script}" "${ONBNAME_DOS_SCRIPT}" "${ONBNAME_DOS_ROOT}/cmake/stack_depth.py"
                "${ONBNAME_DOS_ROOT}/cmake/resident_check.py" "${ONBNAME_DOS_ROOT}/cmake/dos_pack.py"
                "${ONBNAME_DOS_ROOT}/cmake/rodata_sum.py"
        COMMENT "DOS: linking ${OUTPUT_FILE_NAME}"
        VERBATIM)
    add_custom_target(${TARGET_NAME} ALL DEPENDS "${com}")
endfunction()
