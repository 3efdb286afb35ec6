#include "db/errors.h"

namespace db {

static QString oraMessage(int code, const QString &text)
{
    if (code <= 0)
        return text;
    return QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(text);
}

DatabaseError::DatabaseError(int oraCode, const QString &text)
    : core::Exception(oraMessage(oraCode, text))
    , m_oraCode(oraCode)
    , m_text(text)
{
}

DatabaseError::~DatabaseError() = default;

} // namespace db
