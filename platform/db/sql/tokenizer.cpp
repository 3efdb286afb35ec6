/*
 * Cuts SQL text into tokens in a single left-to-right pass and quotes names and strings for
 * writing back into SQL. Each turn of the scan looks at one character and the one after it, skips
 * a blank or a comment, or reads one token and moves past it. The order of the tests matters,
 * since comments, literals and binds must be recognised before their first character is taken for
 * an operator. A token remembers both its cleaned text and the stretch of source it came from.
 */
#include "db/sql/tokenizer.h"

#include "db/errors.h"

namespace db::sql {

// Only unquoted words match, so a quoted "SELECT" is a name and not the keyword.
bool Token::isWord(const char *upper) const
{
    return kind == TokenKind::Word && text.compare(QLatin1String(upper), Qt::CaseInsensitive) == 0;
}

static bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

static bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

std::vector<Token> tokenize(const QString &text, bool lenient)
{
    std::vector<Token> tokens;
    const int n = int(text.size());
    int i = 0;
    // In lenient mode this returns, so every caller leaves the loop with a break after it; the
    // tokens read so far are kept and still get their End.
    auto fail = [&](int code, const char *message) {
        if (!lenient)
            throw DatabaseError(code, QString::fromLatin1(message));
        i = n;
    };
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && text.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = text.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) {
                fail(1742, "comment not properly terminated");
                break;
            }
            i = end + 2;
            continue;
        }
        Token t;
        t.offset = i;
        if (c == QLatin1Char('\'')) {
            QString value;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (text.at(j) == QLatin1Char('\'')) {
                    // A doubled quote is one quote of the value and the literal goes on: 'it''s'
                    // gives it's.
                    if (j + 1 < n && text.at(j + 1) == QLatin1Char('\'')) {
                        value += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                value += text.at(j++);
            }
            if (!closed) {
                fail(1756, "quoted string not properly terminated");
                break;
            }
            t.kind = TokenKind::String;
            t.text = value;
            i = j;
        } else if (c == QLatin1Char('"')) {
            const int end = text.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0) {
                fail(1740, "missing double quote in identifier");
                break;
            }
            t.kind = TokenKind::QuotedIdent;
            t.text = text.mid(i + 1, end - i - 1);
            if (t.text.isEmpty() && !lenient)
                throw DatabaseError(1741, QStringLiteral("illegal zero-length identifier"));
            i = end + 1;
        } else if (c == QLatin1Char(':') && i + 1 < n && isIdentPart(next)) {
            int j = i + 1;
            while (j < n && isIdentPart(text.at(j)))
                ++j;
            t.kind = TokenKind::Bind;
            t.text = text.mid(i + 1, j - i - 1);
            i = j;
        } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            int j = i;
            while (j < n && text.at(j).isDigit())
                ++j;
            // A point followed by another point is not part of the number, so 1..5 gives 1, then
            // the operator .., then 5.
            if (j < n && text.at(j) == QLatin1Char('.') && !(j + 1 < n && text.at(j + 1) == QLatin1Char('.'))) {
                ++j;
                while (j < n && text.at(j).isDigit())
                    ++j;
            }
            if (j < n && (text.at(j) == QLatin1Char('e') || text.at(j) == QLatin1Char('E'))) {
                int k = j + 1;
                // The exponent is taken only when a digit follows it: 1e-5 is one number, while
                // 1em gives the number 1 and the word em.
                if (k < n && (text.at(k) == QLatin1Char('+') || text.at(k) == QLatin1Char('-')))
                    ++k;
                if (k < n && text.at(k).isDigit()) {
                    while (k < n && text.at(k).isDigit())
                        ++k;
                    j = k;
                }
            }
            t.kind = TokenKind::Number;
            t.text = text.mid(i, j - i);
            i = j;
        } else if (isIdentStart(c)) {
            int j = i;
            while (j < n && isIdentPart(text.at(j)))
                ++j;
            t.kind = TokenKind::Word;
            t.text = text.mid(i, j - i);
            i = j;
        } else {
            static const char *const twoChar[] = {"||", "<=", ">=", "<>", "!=", "^=", ":=", "=>", ".."};
            t.kind = TokenKind::Op;
            // Pairs are tried before single characters, otherwise <= would come out as two tokens.
            // The characters !, ^, | and : start pairs but are not in the single list, so alone
            // they are invalid.
            for (const char *op : twoChar) {
                if (c == QLatin1Char(op[0]) && next == QLatin1Char(op[1])) {
                    t.text = QString::fromLatin1(op);
                    break;
                }
            }
            if (t.text.isEmpty()) {
                static const QString single = QStringLiteral("(),.;+-*/=<>%@[]");
                if (!single.contains(c)) {
                    fail(911, "invalid character");
                    break;
                }
                t.text = c;
            }
            i += int(t.text.size());
        }
        // Measured in the source, quotes and colon included: 'it''s' has a text of 4 characters
        // and a length of 7.
        t.length = i - t.offset;
        tokens.push_back(std::move(t));
    }
    Token end;
    end.offset = n;
    tokens.push_back(end);
    return tokens;
}

QString quoteIdent(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString quoteString(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

} // namespace db::sql
