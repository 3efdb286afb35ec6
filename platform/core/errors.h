#pragma once

#include "core/export.h"

#include <QString>
#include <stdexcept>

namespace core {

// Base of every failure raised by our code. The text is UTF-8 for what(),
// and kept as a QString for display.
class KEVRA_CORE_EXPORT Exception : public std::runtime_error
{
public:
    explicit Exception(const QString &message);
    ~Exception() override;

    QString message() const { return m_message; }

private:
    QString m_message;
};

// Ends the current action without any message. Event dispatch drops it.
class KEVRA_CORE_EXPORT SilentAbort : public Exception
{
public:
    SilentAbort();
    ~SilentAbort() override;
};

// A text that is not a number or a date under the format settings.
class KEVRA_CORE_EXPORT ConversionError : public Exception
{
public:
    using Exception::Exception;
    ~ConversionError() override;
};

// Throws SilentAbort.
[[noreturn]] KEVRA_CORE_EXPORT void abortSilently();

} // namespace core
