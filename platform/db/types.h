#pragma once

#include <QString>

namespace db {

// Field types as the classic engine gives them with integers and BCD off:
// numbers are Float, dates DateTime, text String.
enum class FieldType { Unknown,
                       String,
                       Float,
                       DateTime,
                       Blob };

} // namespace db
