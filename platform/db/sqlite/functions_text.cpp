// Oracle's character functions that SQLite lacks or answers otherwise:
// UPPER and LOWER beyond ASCII, INITCAP, INSTR with a start and an
// occurrence, LPAD and RPAD with a fill.

#include "db/sqlite/functions_p.h"

#include <iterator>

namespace db::sql::fn {

namespace {

// The table below registers this under SQLite's own name upper. A function added with a built-in's
// name and argument count takes its place, so upper(x) on that connection lands here. An empty
// text comes back as NULL through resultText().
void fnUpper(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]).toUpper());
}

void fnLower(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]).toLower());
}

void fnInitcap(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    // Everything is lowercased first, so the loop only has to raise the first character of each
    // word. Digits count as part of a word: "o'neil 3RD" becomes "O'Neil 3rd".
    QString s = textArg(argv[0]).toLower();
    bool start = true;
    for (QChar &c : s) {
        if (c.isLetterOrNumber()) {
            if (start)
                c = c.toUpper();
            start = false;
        } else {
            start = true;
        }
    }
    resultText(ctx, s);
}

void fnInstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]), sub = textArg(argv[1]);
    int pos = argc > 2 ? sqlite3_value_int(argv[2]) : 1;
    const int occurrence = argc > 3 ? sqlite3_value_int(argv[3]) : 1;
    if (pos == 0 || occurrence < 1)
        return sqlite3_result_int(ctx, 0);
    int found = 0;
    qsizetype at = -1;
    if (pos > 0) {
        // Each search begins at at + 1, so pos - 2 makes the first one start at the 0-based index
        // of pos. Moving on by one character lets matches overlap: in 'AAA' the second 'AA' is at
        // 2.
        at = pos - 2;
        for (int k = 0; k < occurrence; ++k) {
            at = s.indexOf(sub, at + 1);
            if (at < 0)
                break;
        }
    } else {
        at = s.size() + pos + 1;
        for (int k = 0; k < occurrence; ++k) {
            at = s.lastIndexOf(sub, at - 1);
            if (at < 0)
                break;
        }
    }
    found = at < 0 ? 0 : int(at) + 1;
    sqlite3_result_int(ctx, found);
}

void pad(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool left)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]);
    const int n = sqlite3_value_int(argv[1]);
    const QString fill = argc > 2 ? textArg(argv[2]) : QStringLiteral(" ");
    // An empty fill has to leave here, because the loop below would never lengthen the padding.
    if (n <= 0 || fill.isEmpty())
        return sqlite3_result_null(ctx);
    if (s.size() >= n)
        return resultText(ctx, s.left(n));
    QString padding;
    while (padding.size() < n - s.size())
        padding += fill;
    // The last copy of the fill may overshoot: LPAD('7', 4, 'ab') builds 'abab', cuts it to 'aba'
    // and gives 'aba7'.
    padding.truncate(n - s.size());
    resultText(ctx, left ? padding + s : s + padding);
}

void fnLpad(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    pad(ctx, argc, argv, true);
}

void fnRpad(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    pad(ctx, argc, argv, false);
}

// SQLite picks a function by name and argument count, so each accepted count needs its own row;
// the functions tell from argc which optional arguments came.
const Def defs[] = {
    {"upper", 1, fnUpper, true},
    {"lower", 1, fnLower, true},
    {"gw_initcap", 1, fnInitcap, true},
    {"gw_instr", 2, fnInstr, true},
    {"gw_instr", 3, fnInstr, true},
    {"gw_instr", 4, fnInstr, true},
    {"gw_lpad", 2, fnLpad, true},
    {"gw_lpad", 3, fnLpad, true},
    {"gw_rpad", 2, fnRpad, true},
    {"gw_rpad", 3, fnRpad, true},
};

} // namespace

std::span<const Def> textFunctions()
{
    return defs;
}

} // namespace db::sql::fn
