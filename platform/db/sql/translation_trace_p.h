#pragma once

// The translator's trace for developers (translation_trace.cpp), built only
// with the CMake option KEVRA_GATEWAY_TRACE.

#include <QString>

struct kevra_db_handle;

namespace db {
class DatabaseError;
}

namespace db::sql {

struct Translation;

void traceTranslation(const kevra_db_handle &h, const QString &text, const Translation &tr);
void traceTranslationError(const kevra_db_handle &h, const QString &text, const DatabaseError &e);

} // namespace db::sql
