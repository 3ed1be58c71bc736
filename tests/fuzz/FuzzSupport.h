#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A broken promise of a parser (a round trip that does not come back, a result outside its stated range) is a
// finding like a crash: abort so libFuzzer keeps the input.
#define FUZZ_EXPECT(condition)                                                                                         \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: expected %s\n", __FILE__, __LINE__, #condition);                              \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

namespace Fuzz {

// A copy, terminated like every QByteArray the program reads from a file or the network.
inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// Outside text arrives as UTF-8 (invalid sequences become U+FFFD, as in every reader of ours).
inline QString Text(const uint8_t *data, size_t size) { return QString::fromUtf8(Bytes(data, size)); }

}
