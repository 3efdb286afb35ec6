#include "core/paramlist.h"

namespace core {

QString paramValue(const QStringList &params, const QString &name)
{
    const QString wanted = name.trimmed();
    for (const QString &line : params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

} // namespace core
