# KELVARA_FUZZ=ON builds the whole system under AddressSanitizer and UndefinedBehaviorSanitizer
# with libFuzzer's coverage, for the harnesses in fuzz/ (see fuzz/CMakeLists.txt).
# Included by the top-level CMakeLists.txt before any library is defined.
option(KELVARA_FUZZ "Build the libFuzzer harnesses (needs clang); sanitizers on everything" OFF)
if(KELVARA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KELVARA_FUZZ=ON needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(KV_FUZZ_FLAGS -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer -gline-tables-only)
  add_compile_options(${KV_FUZZ_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()
