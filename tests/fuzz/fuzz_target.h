#pragma once

#include <cstddef>
#include <cstdint>

// Each fuzz target defines the libFuzzer entry point, so the same file builds
// with clang's -fsanitize=fuzzer or with mutation_driver.cpp under any compiler.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
