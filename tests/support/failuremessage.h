#pragma once

#include "core/errors.h"

#include <QString>

#include <functional>

namespace testenv {

// The message of the platform exception an action raises; empty when it
// raises none.
inline QString messageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const core::Exception &e) {
        return QString::fromUtf8(e.what()); // a copy of our own
    }
    return QString();
}

} // namespace testenv
