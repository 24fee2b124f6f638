#pragma once

#include <QString>
#include <cstdio>
#include <cstdlib>

// A property every input must keep: when it does not, the input is a finding just like a crash.
#define FUZZ_CHECK(cond)                                                                                               \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);                        \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

// The same with a text that shows what went wrong.
#define FUZZ_CHECK_SHOW(cond, text)                                                                                    \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n%s\n", #cond, __FILE__, __LINE__,                     \
                         qUtf8Printable(text));                                                                        \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

// The input as text the way the program receives it from files and the network: bytes read as UTF-8.
inline QString fuzzText(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}
