#pragma once

#include "core/errors.h"
#include "db/export.h"

#include <QString>

namespace db {

// A failure reported by the database, worded like the Oracle server's
// ("ORA-00942: table or view does not exist"). The text never holds the
// statement or a bound value.
class KEVRA_DB_EXPORT DatabaseError : public core::Exception
{
public:
    // The message is "ORA-<code, five digits>: <text>" when code > 0,
    // the bare text otherwise.
    DatabaseError(int oraCode, const QString &text);
    ~DatabaseError() override;

    int oraCode() const { return m_oraCode; }
    // The text after "ORA-nnnnn: ".
    QString text() const { return m_text; }

private:
    int m_oraCode;
    QString m_text;
};

} // namespace db
