#pragma once

// A fuzz target is one function over arbitrary bytes. Built with clang and
// libFuzzer (ZOR_LIBFUZZER) it becomes that fuzzer's entry point; in the
// ordinary build every target registers itself, and the replay program runs
// each file of its corpus through it once.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

using FuzzFunction = void (*)(const std::uint8_t *data, std::size_t size);

inline std::map<std::string, FuzzFunction> &FuzzTargets()
{
    static std::map<std::string, FuzzFunction> targets;
    return targets;
}

struct FuzzRegistration {
    FuzzRegistration(const char *name, FuzzFunction f) { FuzzTargets()[name] = f; }
};

// A property the target checks beyond "no crash"; a broken one is a finding.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #condition);               \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

#ifdef ZOR_LIBFUZZER
#define ZOR_FUZZ_TARGET(name)                                                                                          \
    static void name##_run(const std::uint8_t *data, std::size_t size);                                                \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)                                  \
    {                                                                                                                  \
        name##_run(data, size);                                                                                        \
        return 0;                                                                                                      \
    }                                                                                                                  \
    static void name##_run(const std::uint8_t *data, std::size_t size)
#else
#define ZOR_FUZZ_TARGET(name)                                                                                          \
    static void name##_run(const std::uint8_t *data, std::size_t size);                                                \
    static const FuzzRegistration name##_registration(#name, name##_run);                                              \
    static void name##_run(const std::uint8_t *data, std::size_t size)
#endif

inline QByteArray FuzzBytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}
