#include "core/errors.h"

namespace core {

Exception::Exception(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

Exception::~Exception() = default;

SilentAbort::SilentAbort()
    : Exception(QStringLiteral("Operação cancelada"))
{
}

SilentAbort::~SilentAbort() = default;

ConversionError::~ConversionError() = default;

void abortSilently()
{
    throw SilentAbort();
}

} // namespace core
