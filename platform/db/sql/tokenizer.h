#pragma once

// Lexical analysis of Oracle-dialect SQL (also good enough for the SQLite
// text of stored routines).

#include <QString>

#include <vector>

namespace db::sql {

enum class TokenKind {
    Word,        // unquoted identifier or keyword
    QuotedIdent, // "Name", text without quotes
    String,      // 'text', text with doubled quotes undone
    Number,
    Bind, // :name or :1, text is the name
    Op,   // punctuation and operators
    End
};

struct Token
{
    TokenKind kind = TokenKind::End;
    QString text;   // see kind; Word keeps the spelling as written
    int offset = 0; // in the source
    int length = 0;

    bool isWord(const char *upper) const;
    bool isOp(const char *op) const { return kind == TokenKind::Op && text == QLatin1String(op); }
    QString upper() const { return text.toUpper(); }
};

// Splits text into tokens, dropping blanks and comments; the last token is
// End. Throws DatabaseError for an unterminated literal, quoted identifier
// or comment and for a character that cannot start a token (unless
// lenient, when such text ends the scan quietly).
std::vector<Token> tokenize(const QString &text, bool lenient = false);

// Quotes an identifier for SQLite.
QString quoteIdent(const QString &name);
// Quotes a string literal for SQLite.
QString quoteString(const QString &text);

} // namespace db::sql
