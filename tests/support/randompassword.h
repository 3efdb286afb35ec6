#pragma once

#include <QRandomGenerator>
#include <QString>

namespace testenv {

// Upper-case letters and digits from the system's random source, so that
// no password is written in the tests or the benchmarks.
inline QString randomPassword(int length = 29)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString password;
    for (int i = 0; i < length; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(36)]);
    return password;
}

} // namespace testenv
