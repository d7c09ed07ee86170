# Compiler policy shared by every target: warnings, floating-point rules, sanitizers, ccache.

find_program(KV2_CCACHE ccache)
# tools/build-cost/measure.sh times every compile and link through this launcher (empty otherwise).
set(KV2_MEASURE_LAUNCHER "" CACHE STRING "Command put in front of every compile and link (build-cost measurement)")
if(KV2_CCACHE)
  # Precompiled headers are cached only with this sloppiness (and -fpch-preprocess, see tests/CMakeLists.txt).
  set(CMAKE_C_COMPILER_LAUNCHER ${KV2_MEASURE_LAUNCHER} env CCACHE_SLOPPINESS=pch_defines,time_macros ${KV2_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KV2_MEASURE_LAUNCHER} env CCACHE_SLOPPINESS=pch_defines,time_macros ${KV2_CCACHE})
elseif(KV2_MEASURE_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${KV2_MEASURE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KV2_MEASURE_LAUNCHER})
endif()
if(KV2_MEASURE_LAUNCHER)
  set(CMAKE_C_LINKER_LAUNCHER ${KV2_MEASURE_LAUNCHER})
  set(CMAKE_CXX_LINKER_LAUNCHER ${KV2_MEASURE_LAUNCHER})
endif()

# lld links the large sanitizer test binaries in a fraction of the time of ld.bfd.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld KV2_HAVE_LLD)
if(KV2_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_library(kv2_warnings INTERFACE)
target_compile_options(kv2_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  # Results must not depend on the optimiser: no fused multiply-add, no fast-math.
  -ffp-contract=off -fno-fast-math)

if(KV2_SANITIZE)
  # The sanitizer build runs the tests: line tables are enough for sanitizer reports and backtraces, and -O1 is
  # what the sanitizers are tuned for. Both compile far faster than -O2 -g. (Test sources use -Og, see
  # tests/CMakeLists.txt.)
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  target_compile_options(kv2_warnings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(kv2_warnings INTERFACE -fsanitize=address,undefined)
  # Every test and benchmark program links the whole engine (its main installs the engine's services), about a
  # hundred programs: position-dependent programs skip the instrumented globals' relocations, and compressed
  # line tables keep a full build within the disk a CI machine has to spare. Saves about 40 %.
  target_link_options(kv2_warnings INTERFACE -no-pie)
  if(KV2_HAVE_LLD)
    target_link_options(kv2_warnings INTERFACE -Wl,--compress-debug-sections=zlib)
  endif()
endif()

# Fuzzing: coverage for libFuzzer in every target, with ASan and UBSan; the fuzz programs add the driver.
if(KV2_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KV2_FUZZ needs clang (tools/fuzz.sh sets it up)")
  endif()
  target_compile_options(kv2_warnings INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(kv2_warnings INTERFACE -fsanitize=address,undefined)
endif()

# Unity builds: a target's sources compile in batches, one translation unit per batch, so the headers and template
# instantiations they share are parsed and instrumented once per batch. The cold build costs a fraction. The
# price: helpers at file scope (also in anonymous namespaces) must be unique within their target. A collision is
# a compile error; turn KV2_UNITY off to build file by file.
option(KV2_UNITY "Compile the libraries and every test binary in batches" ON)
function(kv2_unity target batch)
  if(KV2_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    # A class in an anonymous namespace is fine in its own file; GCC warns once the file is included.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# One shared engine for the sanitizer build's programs: its hundred test and benchmark programs each linked the
# whole engine statically, which took about a tenth of the build's CPU time and most of its disk. The libraries
# stay static (their usage requirements and build order are unchanged); the shared engine holds all of them, and
# every program that links kv2_engine reads it before its own objects, so the linker never takes an engine
# object from the archives (see kv2_finish_engine).
option(KV2_SHARED_ENGINE "Link the programs against one shared engine library" ${KV2_SANITIZE})

# kv2_add_library(name SOURCES ...) : one static library per folder, linked into kv2_engine.
function(kv2_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC kv2_warnings ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  target_link_libraries(kv2_engine INTERFACE ${name})
  if(KV2_SHARED_ENGINE)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    set_property(GLOBAL APPEND PROPERTY KV2_ENGINE_LIBS ${name})
  endif()
endfunction()

# Called once every engine library exists: builds the shared engine from all of them and puts it first on the
# link line of every program linking kv2_engine (a link option comes before the program's objects, so each
# engine symbol is already defined by the shared library when the archives are searched).
function(kv2_finish_engine)
  if(NOT KV2_SHARED_ENGINE)
    return()
  endif()
  get_property(libs GLOBAL PROPERTY KV2_ENGINE_LIBS)
  set(archives "")
  foreach(lib ${libs})
    string(APPEND archives " $<TARGET_FILE:${lib}>")
  endforeach()
  add_library(kv2_engine_shared SHARED ${PROJECT_SOURCE_DIR}/cmake/Kv2EngineShared.cpp)
  set_target_properties(kv2_engine_shared PROPERTIES OUTPUT_NAME kv2engine
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  target_link_options(kv2_engine_shared PRIVATE "SHELL:-Wl,--whole-archive${archives} -Wl,--no-whole-archive")
  # The libraries again, for their build order and the system libraries they need.
  target_link_libraries(kv2_engine_shared PRIVATE ${libs})
  target_link_options(kv2_engine INTERFACE "SHELL:$<TARGET_FILE:kv2_engine_shared>"
                      "LINKER:-rpath,${CMAKE_BINARY_DIR}/lib")
  add_dependencies(kv2_engine kv2_engine_shared)
endfunction()

# Adds every direct sub-folder of each layer (relative to `root`) that has a CMakeLists.txt, in name order.
# Used for the source tree and, mirrored, for tests/.
function(kv2_add_layer_folders root layers)
  foreach(layer ${layers})
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${root} ${root}/${layer}/*)
    list(SORT children)
    foreach(child ${children})
      if(IS_DIRECTORY ${root}/${child} AND EXISTS ${root}/${child}/CMakeLists.txt)
        add_subdirectory(${root}/${child} ${CMAKE_CURRENT_BINARY_DIR}/${child})
      endif()
    endforeach()
  endforeach()
endfunction()
