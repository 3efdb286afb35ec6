#pragma once

#include "db/gateway.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <vector>

namespace host {

// Statements of a script: each ends at a line holding only "/" (blanks
// around it allowed); text after the last such line counts as one more
// statement. Blank statements are dropped.
QStringList splitScript(const QString &script);

// A --bind argument NAME=VALUE. VALUE is bound as a number when it reads as
// one (decimal point '.'), as a date when it is "dd/mm/yyyy" with an
// optional "hh:mm" or "hh:mm:ss", as text otherwise; asText forces text.
// A leading ':' of NAME is dropped. Throws core::Exception when there is no
// name.
db::BindValue parseBind(const QString &argument, bool asText = false);

// The binds a statement names, taken from the list (names without regard to
// case). Throws db::DatabaseError ORA-01008 naming the first parameter that
// has no value.
std::vector<db::BindValue> bindsFor(const QString &statement, const std::vector<db::BindValue> &binds);

// One value as the sql command prints it: NULL empty, numbers rounded to
// nine decimals without trailing zeros ('.' as decimal point), dates "dd/mm/yyyy hh:mm:ss", text
// with backslash, tab, CR and LF written as \\, \t, \r, \n.
QString formatValue(const QVariant &value, db::FieldType type);

// Header line of column names, then one tab-separated line per row.
void writeResult(QTextStream &out, const db::ResultSet &result);

} // namespace host
