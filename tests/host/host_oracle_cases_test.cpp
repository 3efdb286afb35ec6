// Oracle's documented answers through the gateway, on both targets: each
// case is an example or a rule of Oracle's SQL Language Reference (named
// beside it), run in a host session and checked as the text the sql command
// prints (the value as formatValue writes it, or the error's first line).
// An expression alone runs as SELECT <expression> R FROM DUAL.

#include "host_fixture.h"

#include "host/sqlscript.h"

#include "db/errors.h"
#include "db/gateway.h"

#include <QTextStream>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace hosttest;

namespace {

struct OracleCase
{
    const char *name;     // test name (letters, digits, underscores)
    const char *source;   // where Oracle documents the answer
    const char *sql;      // an expression, or a whole statement
    const char *expected; // the printed value of column R, or the error's first line
    // Why the case cannot run on one target yet; empty when it runs on both.
    const char *sqliteGap = "";
    const char *postgresqlGap = "";
};

// Sources: "SQLRF <function>" is the function's page of Oracle Database SQL
// Language Reference (its example when the case copies one, its rules
// otherwise); "SQLRF <chapter>" a chapter of the same book; "ERR" Oracle
// Database Error Messages.
const OracleCase kCases[] = {
    // ---------------------------------------------------------------- numbers
    {"AddDecimal", "SQLRF Numeric Precedence, NUMBER is decimal", "0.1 + 0.2", "0.3"},
    {"AddDecimalCompares", "SQLRF NUMBER Data Type (decimal precision)", "CASE WHEN 0.1 + 0.2 = 0.3 THEN 'Y' ELSE 'N' END", "Y"},
    {"SubtractDecimal", "SQLRF NUMBER Data Type", "CASE WHEN 1 - 0.9 = 0.1 THEN 'Y' ELSE 'N' END", "Y"},
    {"IntegersExactBeyond2p53", "SQLRF NUMBER Data Type (38 digits)", "TO_CHAR(9007199254740993 + 0)", "9007199254740993"},
    {"ToCharTwentyDigits", "SQLRF TO_CHAR (number)", "TO_CHAR(12345678901234567890)", "12345678901234567890"},
    {"DivideByZero", "ERR ORA-01476", "1 / 0", "ORA-01476: divisor is equal to zero"},
    {"ModByZeroIsDividend", "SQLRF MOD: returns n2 if n1 is 0", "MOD(11, 0)", "11"},
    {"ModExample", "SQLRF MOD example", "MOD(11, 4)", "3"},
    {"ModNegative", "SQLRF MOD: sign of n2", "MOD(-11, 4)", "-3"},
    {"DivisionIsNotInteger", "SQLRF Arithmetic Operators", "7 / 2", "3.5"},
    {"RoundOneDecimal", "SQLRF ROUND (number) example", "ROUND(15.193, 1)", "15.2"},
    {"RoundNegativePlaces", "SQLRF ROUND (number) example", "ROUND(15.193, -1)", "20"},
    {"RoundHalfAwayFromZero", "SQLRF ROUND (number): away from zero", "ROUND(-1.5)", "-2"},
    {"RoundHalfUp", "SQLRF ROUND (number)", "ROUND(2.5)", "3"},
    {"RoundDecimalHalf", "SQLRF ROUND (number), NUMBER is decimal", "ROUND(1.005, 2)", "1.01"},
    {"RoundNoPlaces", "SQLRF ROUND (number) example", "ROUND(1.5)", "2"},
    {"TruncOneDecimal", "SQLRF TRUNC (number) example", "TRUNC(15.79, 1)", "15.7"},
    {"TruncNegativePlaces", "SQLRF TRUNC (number) example", "TRUNC(15.79, -1)", "10"},
    {"TruncNegativeNumber", "SQLRF TRUNC (number)", "TRUNC(-15.79)", "-15"},
    {"CeilExample", "SQLRF CEIL example", "CEIL(15.7)", "16"},
    {"FloorExample", "SQLRF FLOOR example", "FLOOR(15.7)", "15"},
    {"FloorNegative", "SQLRF FLOOR", "FLOOR(-15.7)", "-16"},
    {"AbsExample", "SQLRF ABS example", "ABS(-15)", "15"},
    {"SignExample", "SQLRF SIGN example", "SIGN(-15)", "-1"},
    {"PowerExample", "SQLRF POWER example", "POWER(3, 2)", "9"},
    {"SqrtExample", "SQLRF SQRT example", "ROUND(SQRT(26), 8)", "5.09901951"},
    {"SqrtNegative", "SQLRF SQRT: n cannot be negative (ORA-01428)", "SQRT(-1)", "ORA-01428: argument '-1' is out of range"},
    {"NullArithmetic", "SQLRF Nulls in arithmetic", "NVL(TO_CHAR(1 + NULL), 'null')", "null"},
    {"PlusIntegerOverflowIsNone", "SQLRF NUMBER Data Type (38 digits)", "2147483647 + 1", "2147483648"},
    {"BigProduct", "SQLRF NUMBER Data Type (38 digits)", "TO_CHAR(99999999999 * 99999999999)", "9999999999800000000001"},
    {"MultiplyDecimal", "SQLRF NUMBER Data Type", "CASE WHEN 0.1 * 3 = 0.3 THEN 'Y' ELSE 'N' END", "Y"},
    {"DivideDecimal", "SQLRF Arithmetic Operators, NUMBER is decimal", "CASE WHEN 0.3 / 3 = 0.1 THEN 'Y' ELSE 'N' END", "Y"},
    {"SumOfTenths", "SQLRF NUMBER Data Type", "TO_CHAR(0.7 + 0.1 + 0.1 - 0.9)", "0"},
    {"IntegerProductExact", "SQLRF NUMBER Data Type (38 digits)", "TO_CHAR(3037000500 * 3037000500)", "9223372037000250000"},
    {"NegativeBigSum", "SQLRF NUMBER Data Type (38 digits)", "TO_CHAR(-9223372036854775807 - 10)", "-9223372036854775817"},
    {"NegativeTwentyDigits", "SQLRF NUMBER Data Type (38 digits)", "TO_CHAR(-12345678901234567890 + 1)", "-12345678901234567889"},
    {"DecimalTimesInteger", "SQLRF NUMBER Data Type", "TO_CHAR(1.15 * 100)", "115"},
    // ---------------------------------------------------------------- conversions of numbers
    {"ToNumberText", "SQLRF TO_NUMBER", "TO_NUMBER('-12.5') + 1", "-11.5"},
    {"ToNumberInvalid", "ERR ORA-01722", "TO_NUMBER('abc')", "ORA-01722: invalid number"},
    {"ImplicitTextToNumber", "SQLRF Implicit Data Conversion", "'10' + 5", "15"},
    {"ImplicitNumberToText", "SQLRF Implicit Data Conversion", "5 || '0'", "50"},
    {"ToCharNumberFm", "SQLRF Number Format Models (FM, 9, 0, D)", "TO_CHAR(1234.5, 'FM9999990.00')", "1234.50"},
    {"ToCharNumberGroup", "SQLRF Number Format Models (comma)", "TO_CHAR(1234567.891, 'FM9,999,990.00')", "1,234,567.89"},
    {"ToCharNumberLeadingZero", "SQLRF Number Format Models (0)", "TO_CHAR(0.5, 'FM990.00')", "0.50"},
    {"ToCharNumberPadded", "SQLRF Number Format Models (blank for sign)", "TO_CHAR(12, '9999')", "   12"},
    {"ToCharNumberTooWide", "SQLRF Number Format Models (#### when too wide)", "TO_CHAR(12345, '999')", "####"},
    {"ToCharNegative", "SQLRF Number Format Models", "TO_CHAR(-0.5, 'FM990.0')", "-0.5"},
    {"ToCharPlain", "SQLRF TO_CHAR (number): no fmt", "TO_CHAR(0.5)", ".5"},
    {"ToCharPlainNegative", "SQLRF TO_CHAR (number): no fmt", "TO_CHAR(-1.25)", "-1.25"},
    {"ToCharNumberGD", "SQLRF Number Format Models (G, D)", "TO_CHAR(1234.5, 'FM9G999D00')", "1,234.50"},
    {"ToCharNumberRounds", "SQLRF Number Format Models (rounded to the model)", "TO_CHAR(2.675, 'FM990.00')", "2.68"},
    {"ToCharNumberNines", "SQLRF Number Format Models (9)", "TO_CHAR(7, 'FM999')", "7"},
    // ---------------------------------------------------------------- characters
    {"SubstrExample", "SQLRF SUBSTR example", "SUBSTR('ABCDEFG', 3, 4)", "CDEF"},
    {"SubstrNegativeStart", "SQLRF SUBSTR example", "SUBSTR('ABCDEFG', -5, 4)", "CDEF"},
    {"SubstrZeroStart", "SQLRF SUBSTR: position 0 is 1", "SUBSTR('ABCDEFG', 0, 2)", "AB"},
    {"SubstrNegativeLength", "SQLRF SUBSTR: length less than 1 gives null", "NVL(SUBSTR('ABC', 2, -1), 'null')", "null"},
    {"SubstrZeroLength", "SQLRF SUBSTR: length less than 1 gives null", "NVL(SUBSTR('ABC', 2, 0), 'null')", "null"},
    {"SubstrBeyondEnd", "SQLRF SUBSTR", "NVL(SUBSTR('ABC', 5), 'null')", "null"},
    {"SubstrNegativeBeyondStart", "SQLRF SUBSTR", "NVL(SUBSTR('ABC', -5, 2), 'null')", "null"},
    {"SubstrFractionTruncated", "SQLRF SUBSTR: floating-point truncated", "SUBSTR('ABCDEFG', 2.9, 2.9)", "BC"},
    {"InstrExample", "SQLRF INSTR example", "INSTR('CORPORATE FLOOR', 'OR', 3, 2)", "14"},
    {"InstrBackwards", "SQLRF INSTR example", "INSTR('CORPORATE FLOOR', 'OR', -3, 2)", "2"},
    {"InstrNegativeBeyond", "SQLRF INSTR", "INSTR('ABC', 'B', -10)", "0"},
    {"InstrNotFound", "SQLRF INSTR", "INSTR('ABC', 'Z')", "0"},
    {"InstrNull", "SQLRF INSTR", "NVL(TO_CHAR(INSTR('ABC', NULL)), 'null')", "null"},
    {"ReplaceExample", "SQLRF REPLACE example", "REPLACE('JACK and JUE', 'J', 'BL')", "BLACK and BLUE"},
    {"ReplaceRemoves", "SQLRF REPLACE: omitted replacement removes", "REPLACE('ABCB', 'B')", "AC"},
    {"ReplaceNullSearch", "SQLRF REPLACE: null search returns char", "REPLACE('ABC', NULL, 'x')", "ABC"},
    {"LpadExample", "SQLRF LPAD example", "LPAD('Page 1', 15, '*.')", "*.*.*.*.*Page 1"},
    {"LpadTruncates", "SQLRF LPAD: longer expr cut to n", "LPAD('abcdef', 3)", "abc"},
    {"LpadBlank", "SQLRF LPAD: default blank", "LPAD('ab', 4)", "  ab"},
    {"LpadZero", "SQLRF LPAD", "NVL(LPAD('ab', 0), 'null')", "null"},
    {"RpadExample", "SQLRF RPAD", "RPAD('ab', 5, 'xy')", "abxyx"},
    {"RpadTruncates", "SQLRF RPAD", "RPAD('abcdef', 2)", "ab"},
    {"LtrimExample", "SQLRF LTRIM example", "LTRIM('<=====>BROWNING<=====>', '<>=')", "BROWNING<=====>"},
    {"RtrimExample", "SQLRF RTRIM example", "RTRIM('<=====>BROWNING<=====>', '<>=')", "<=====>BROWNING"},
    {"TrimBlanks", "SQLRF TRIM", "'[' || TRIM('  a b  ') || ']'", "[a b]"},
    {"TrimAllBlanksIsNull", "SQLRF TRIM", "NVL(TRIM('   '), 'null')", "null"},
    {"SubstrWholeRest", "SQLRF SUBSTR: omitted length is to the end", "SUBSTR('ABCDEFG', 3)", "CDEFG"},
    {"SubstrNegativeToEnd", "SQLRF SUBSTR: negative position counts from the end", "SUBSTR('ABCDEFG', -3)", "EFG"},
    {"SubstrNull", "SQLRF SUBSTR", "NVL(SUBSTR(NULL, 1, 2), 'null')", "null"},
    {"InstrOccurrenceMissing", "SQLRF INSTR: fewer occurrences give 0", "INSTR('ABAB', 'B', 1, 3)", "0"},
    {"InstrFromPosition", "SQLRF INSTR", "INSTR('ABAB', 'B', 3)", "4"},
    {"ReplaceNullReplacement", "SQLRF REPLACE: null replacement removes", "REPLACE('ABCB', 'B', NULL)", "AC"},
    {"ReplaceAllRemovedIsNull", "SQLRF REPLACE, Nulls (empty string)", "NVL(REPLACE('BB', 'B'), 'null')", "null"},
    {"LpadMultiCharFill", "SQLRF LPAD", "LPAD('7', 5, '0')", "00007"},
    {"RpadNullFill", "SQLRF RPAD: null argument gives null", "NVL(RPAD('ab', 5, NULL), 'null')", "null"},
    {"LtrimDefaultBlank", "SQLRF LTRIM: default blank", "'[' || LTRIM('  ab ') || ']'", "[ab ]"},
    {"RtrimDefaultBlank", "SQLRF RTRIM: default blank", "'[' || RTRIM(' ab  ') || ']'", "[ ab]"},
    {"LtrimAllIsNull", "SQLRF LTRIM, Nulls (empty string)", "NVL(LTRIM('xxx', 'x'), 'null')", "null"},
    {"InitcapExample", "SQLRF INITCAP example", "INITCAP('the soap')", "The Soap"},
    {"UpperExample", "SQLRF UPPER", "UPPER('large')", "LARGE"},
    {"LengthExample", "SQLRF LENGTH example", "LENGTH('CANDIDE')", "7"},
    {"LengthEmptyIsNull", "SQLRF Nulls (empty string)", "NVL(TO_CHAR(LENGTH('')), 'null')", "null"},
    {"ConcatNull", "SQLRF Concatenation Operator", "'a' || NULL || 'b'", "ab"},
    {"ConcatExample", "SQLRF CONCAT", "CONCAT('ab', 'cd')", "abcd"},
    {"ChrAscii", "SQLRF CHR, ASCII", "CHR(65) || ASCII('a')", "A97"},
    // ---------------------------------------------------------------- implicit conversion in functions
    {"DecodeNumericFirstSearch", "SQLRF DECODE: numeric first search converts expr", "DECODE('01', 1, 'Y', 'N')", "Y"},
    {"DecodeCharacters", "SQLRF DECODE: character comparison", "DECODE('01', '1', 'Y', 'N')", "N"},
    {"DecodeNullMatchesNull", "SQLRF DECODE: null equals null", "DECODE(NULL, NULL, 'Y', 'N')", "Y"},
    {"DecodeDefaultNull", "SQLRF DECODE", "NVL(DECODE(2, 1, 'Y'), 'null')", "null"},
    {"LeastExample", "SQLRF LEAST example", "LEAST(1, '2.1', '.000832')", "0.000832"},
    {"GreatestExample", "SQLRF GREATEST example", "GREATEST('HARRY', 'HARRIOT', 'HAROLD')", "HARRY"},
    {"GreatestNumericFirst", "SQLRF GREATEST: first numeric converts the rest", "GREATEST(2, '10')", "10"},
    {"GreatestCharacterFirst", "SQLRF GREATEST: first character compares as text", "GREATEST('2', 10)", "2"},
    {"GreatestNull", "SQLRF GREATEST: null argument gives null", "NVL(TO_CHAR(GREATEST(1, NULL)), 'null')", "null"},
    {"DecodeFirstResultType", "SQLRF DECODE: result of the first result's type", "DECODE(1, 1, 'A', 2)", "A"},
    {"DecodeNumericResults", "SQLRF DECODE: numeric results", "DECODE(2, 1, 10, 2, 20, 30) + 1", "21"},
    {"LeastCharacters", "SQLRF LEAST: character comparison", "LEAST('b', 'a', 'c')", "a"},
    {"LeastNumericFirst", "SQLRF LEAST: first numeric converts the rest", "LEAST(10, '9')", "9"},
    {"GreatestDates", "SQLRF GREATEST: dates",
     "TO_CHAR(GREATEST(TO_DATE('2026-03-05', 'YYYY-MM-DD'), TO_DATE('2025-12-31', 'YYYY-MM-DD')), 'YYYY-MM-DD')", "2026-03-05"},
    {"CaseSimple", "SQLRF CASE Expressions", "CASE 2 WHEN 1 THEN 'a' WHEN 2 THEN 'b' ELSE 'c' END", "b"},
    {"CaseNoElseNull", "SQLRF CASE Expressions", "NVL(CASE 3 WHEN 1 THEN 'a' END, 'null')", "null"},
    {"CaseMixedTypes", "ERR ORA-00932, SQLRF CASE: same data type group", "CASE 1 WHEN 1 THEN 'a' ELSE 2 END",
     "ORA-00932: inconsistent datatypes: expected CHAR got NUMBER"},
    {"CaseMixedDateNumber", "ERR ORA-00932, SQLRF CASE: same data type group", "CASE WHEN 1 = 1 THEN TO_DATE('2026-03-05', 'YYYY-MM-DD') ELSE 1 END",
     "ORA-00932: inconsistent datatypes: expected DATE got NUMBER"},
    {"CaseNullBranchTakesOthers", "SQLRF CASE Expressions", "NVL(TO_CHAR(CASE 1 WHEN 2 THEN NULL ELSE 5 END), 'null')", "5"},
    {"NvlConvertsToFirst", "SQLRF NVL", "NVL('x', 1)", "x"},
    {"Nvl2Example", "SQLRF NVL2", "NVL2(NULL, 'a', 'b')", "b"},
    {"CoalesceExample", "SQLRF COALESCE", "COALESCE(NULL, NULL, 3)", "3"},
    // ---------------------------------------------------------------- set operators
    {"UnionMixedTypes", "SQLRF The Set Operators (ORA-01790)", "SELECT 1 R FROM DUAL UNION SELECT 'a' FROM DUAL",
     "ORA-01790: expression must have same datatype as corresponding expression"},
    {"UnionDateNumber", "SQLRF The Set Operators (ORA-01790)", "SELECT TO_DATE('2026-03-05', 'YYYY-MM-DD') R FROM DUAL UNION SELECT 1 FROM DUAL",
     "ORA-01790: expression must have same datatype as corresponding expression"},
    {"UnionRemovesDuplicates", "SQLRF UNION", "SELECT COUNT(*) R FROM (SELECT 1 X FROM DUAL UNION SELECT 1 FROM DUAL)", "1"},
    {"UnionAllKeeps", "SQLRF UNION ALL", "SELECT COUNT(*) R FROM (SELECT 1 X FROM DUAL UNION ALL SELECT 1 FROM DUAL)", "2"},
    {"MinusExample", "SQLRF MINUS", "SELECT COUNT(*) R FROM (SELECT 1 X FROM DUAL MINUS SELECT 1 FROM DUAL)", "0"},
    {"IntersectExample", "SQLRF INTERSECT", "SELECT COUNT(*) R FROM (SELECT 1 X FROM DUAL INTERSECT SELECT 1 FROM DUAL)", "1"},
    // ---------------------------------------------------------------- LIKE
    {"LikeBackslashOrdinary", "SQLRF LIKE: no escape character by default", "CASE WHEN 'a\\b' LIKE 'a\\b' THEN 'Y' ELSE 'N' END", "Y"},
    {"LikeBackslashNotEscape", "SQLRF LIKE", "CASE WHEN 'a_b' LIKE 'a\\_b' THEN 'Y' ELSE 'N' END", "N"},
    {"LikeEscapeUnderscore", "SQLRF LIKE with ESCAPE", "CASE WHEN 'a_b' LIKE 'a\\_b' ESCAPE '\\' THEN 'Y' ELSE 'N' END", "Y"},
    {"LikeEscapeLiteral", "SQLRF LIKE with ESCAPE", "CASE WHEN 'axb' LIKE 'a\\_b' ESCAPE '\\' THEN 'Y' ELSE 'N' END", "N"},
    {"LikeEscapePercent", "SQLRF LIKE with ESCAPE", "CASE WHEN '10%' LIKE '10\\%' ESCAPE '\\' THEN 'Y' ELSE 'N' END", "Y"},
    {"LikeEscapePercentLiteral", "SQLRF LIKE with ESCAPE", "CASE WHEN '100' LIKE '10\\%' ESCAPE '\\' THEN 'Y' ELSE 'N' END", "N"},
    {"LikePercent", "SQLRF LIKE", "CASE WHEN 'SMITH' LIKE 'SM%' THEN 'Y' ELSE 'N' END", "Y"},
    {"LikeCaseSensitive", "SQLRF LIKE: case-sensitive", "CASE WHEN 'smith' LIKE 'SM%' THEN 'Y' ELSE 'N' END", "N"},
    {"LikeUnderscore", "SQLRF LIKE", "CASE WHEN 'abc' LIKE 'a_c' THEN 'Y' ELSE 'N' END", "Y"},
    {"LikeEmptyPatternIsNull", "SQLRF Nulls (empty string is null)", "CASE WHEN 'a' LIKE '' THEN 'Y' ELSE 'N' END", "N"},
    // ---------------------------------------------------------------- dates
    {"ToCharDate", "SQLRF Datetime Format Models", "TO_CHAR(TO_DATE('2026-03-05 14:07:09', 'YYYY-MM-DD HH24:MI:SS'), 'DD/MM/YYYY HH24:MI:SS')",
     "05/03/2026 14:07:09"},
    {"ToCharDateHh12", "SQLRF Datetime Format Models (HH, AM)", "TO_CHAR(TO_DATE('2026-03-05 14:07', 'YYYY-MM-DD HH24:MI'), 'HH:MI AM')",
     "02:07 PM"},
    {"ToCharDayOfYear", "SQLRF Datetime Format Models (DDD)", "TO_CHAR(TO_DATE('2026-03-05', 'YYYY-MM-DD'), 'DDD')", "064"},
    {"ToCharQuarter", "SQLRF Datetime Format Models (Q)", "TO_CHAR(TO_DATE('2026-08-05', 'YYYY-MM-DD'), 'Q')", "3"},
    {"ToCharFmDay", "SQLRF Format Model Modifiers (FM)", "TO_CHAR(TO_DATE('2026-03-05', 'YYYY-MM-DD'), 'FMDD/MM/YYYY')", "5/3/2026"},
    {"ToDateDefaultTime", "SQLRF TO_DATE", "TO_CHAR(TO_DATE('05/03/2026', 'DD/MM/YYYY'), 'HH24:MI:SS')", "00:00:00"},
    {"ToDateTrailingText", "ERR ORA-01830", "TO_DATE('05/03/2026 10', 'DD/MM/YYYY')",
     "ORA-01830: date format picture ends before converting entire input string"},
    {"ToDateBadMonth", "ERR ORA-01843", "TO_DATE('05/13/2026', 'DD/MM/YYYY')", "ORA-01843: not a valid month"},
    {"ToDateBadDay", "ERR ORA-01847", "TO_DATE('32/01/2026', 'DD/MM/YYYY')",
     "ORA-01847: day of month must be between 1 and last day of month"},
    {"ToDateYearZero", "ERR ORA-01841", "TO_DATE('05/03/0000', 'DD/MM/YYYY')",
     "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
    {"ToDateBadHour", "ERR ORA-01850", "TO_DATE('05/03/2026 24:00', 'DD/MM/YYYY HH24:MI')", "ORA-01850: hour must be between 0 and 23"},
    {"ToDateBadMonthName", "ERR ORA-01843", "TO_DATE('05-Foo-2026', 'DD-MONTH-YYYY')", "ORA-01843: not a valid month"},
    {"ToDateMonthName", "SQLRF TO_DATE, Datetime Format Models (MONTH)", "TO_CHAR(TO_DATE('05-March-2026', 'DD-MONTH-YYYY'), 'YYYY-MM-DD')", "2026-03-05"},
    {"ToDateRrThisCentury", "SQLRF The RR Datetime Format Element", "TO_CHAR(TO_DATE('05/03/49', 'DD/MM/RR'), 'YYYY')", "2049"},
    {"ToDateRrLastCentury", "SQLRF The RR Datetime Format Element", "TO_CHAR(TO_DATE('05/03/50', 'DD/MM/RR'), 'YYYY')", "1950"},
    {"ToDateYyThisCentury", "SQLRF Datetime Format Models (YY: the current century)", "TO_CHAR(TO_DATE('05/03/50', 'DD/MM/YY'), 'YYYY')", "2050"},
    {"ToCharFmTogglesOff", "SQLRF Format Model Modifiers (FM toggles)", "TO_CHAR(TO_DATE('2026-03-05', 'YYYY-MM-DD'), 'FMDD/FMMM/YYYY')", "5/03/2026"},
    {"TruncDate", "SQLRF TRUNC (date): default day", "TO_CHAR(TRUNC(TO_DATE('2026-03-05 14:07', 'YYYY-MM-DD HH24:MI')), 'YYYY-MM-DD HH24:MI')",
     "2026-03-05 00:00"},
    {"TruncDateYear", "SQLRF TRUNC (date) example, YEAR", "TO_CHAR(TRUNC(TO_DATE('1992-10-27', 'YYYY-MM-DD'), 'YEAR'), 'YYYY-MM-DD')",
     "1992-01-01"},
    {"TruncDateMonth", "SQLRF ROUND and TRUNC Date Functions (MM)", "TO_CHAR(TRUNC(TO_DATE('2026-03-25', 'YYYY-MM-DD'), 'MM'), 'YYYY-MM-DD')",
     "2026-03-01"},
    {"TruncDateQuarter", "SQLRF ROUND and TRUNC Date Functions (Q)", "TO_CHAR(TRUNC(TO_DATE('2026-05-25', 'YYYY-MM-DD'), 'Q'), 'YYYY-MM-DD')",
     "2026-04-01"},
    {"TruncDateHour", "SQLRF ROUND and TRUNC Date Functions (HH)",
     "TO_CHAR(TRUNC(TO_DATE('2026-03-05 14:37', 'YYYY-MM-DD HH24:MI'), 'HH'), 'YYYY-MM-DD HH24:MI')", "2026-03-05 14:00"},
    {"TruncDateMinute", "SQLRF ROUND and TRUNC Date Functions (MI)",
     "TO_CHAR(TRUNC(TO_DATE('2026-03-05 14:37:50', 'YYYY-MM-DD HH24:MI:SS'), 'MI'), 'HH24:MI:SS')", "14:37:00"},
    {"TruncDateWeekDay", "SQLRF ROUND and TRUNC Date Functions (DAY: first day of week)",
     "TO_CHAR(TRUNC(TO_DATE('2026-03-05', 'YYYY-MM-DD'), 'DAY'), 'YYYY-MM-DD')", "2026-03-01"},
    {"TruncDateBefore1900", "SQLRF TRUNC (date)", "TO_CHAR(TRUNC(TO_DATE('1850-06-15 13:00', 'YYYY-MM-DD HH24:MI')), 'YYYY-MM-DD HH24:MI')",
     "1850-06-15 00:00"},
    {"RoundDateYear", "SQLRF ROUND (date) example, YEAR", "TO_CHAR(ROUND(TO_DATE('2000-10-27', 'YYYY-MM-DD'), 'YEAR'), 'YYYY-MM-DD')",
     "2001-01-01"},
    {"RoundDateMonthUp", "SQLRF ROUND and TRUNC Date Functions (MONTH rounds up on the 16th)",
     "TO_CHAR(ROUND(TO_DATE('2026-03-16', 'YYYY-MM-DD'), 'MONTH'), 'YYYY-MM-DD')", "2026-04-01"},
    {"RoundDateMonthDown", "SQLRF ROUND and TRUNC Date Functions (MONTH)",
     "TO_CHAR(ROUND(TO_DATE('2026-03-15', 'YYYY-MM-DD'), 'MM'), 'YYYY-MM-DD')", "2026-03-01"},
    {"RoundDateDay", "SQLRF ROUND (date): default nearest day",
     "TO_CHAR(ROUND(TO_DATE('2026-03-05 12:00', 'YYYY-MM-DD HH24:MI')), 'YYYY-MM-DD')", "2026-03-06"},
    {"RoundDateHour", "SQLRF ROUND and TRUNC Date Functions (HH)",
     "TO_CHAR(ROUND(TO_DATE('2026-03-05 14:30', 'YYYY-MM-DD HH24:MI'), 'HH'), 'HH24:MI')", "15:00"},
    {"ToCharMonthFm", "SQLRF Format Model Modifiers (FM), Datetime Format Models (Month)", "TO_CHAR(TO_DATE('2026-03-05', 'YYYY-MM-DD'), 'FMMonth')", "March"},
    {"ToCharMonthPadded", "SQLRF Datetime Format Models (MONTH is padded to the longest name)", "'[' || TO_CHAR(TO_DATE('2026-05-05', 'YYYY-MM-DD'), 'MONTH') || ']'", "[MAY      ]"},
    {"ToCharMonAbbreviated", "SQLRF Datetime Format Models (Mon)", "TO_CHAR(TO_DATE('2026-03-05', 'YYYY-MM-DD'), 'DD-Mon-YYYY')", "05-Mar-2026"},
    {"TruncDateIsoWeek", "SQLRF ROUND and TRUNC Date Functions (IW: Monday)",
     "TO_CHAR(TRUNC(TO_DATE('2026-03-05', 'YYYY-MM-DD'), 'IW'), 'YYYY-MM-DD')", "2026-03-02"},
    {"TruncDateCentury", "SQLRF ROUND and TRUNC Date Functions (CC)",
     "TO_CHAR(TRUNC(TO_DATE('2026-03-05', 'YYYY-MM-DD'), 'CC'), 'YYYY-MM-DD')", "2001-01-01"},
    {"RoundDateQuarterUp", "SQLRF ROUND and TRUNC Date Functions (Q rounds up on the 16th day of the second month)",
     "TO_CHAR(ROUND(TO_DATE('2026-05-16', 'YYYY-MM-DD'), 'Q'), 'YYYY-MM-DD')", "2026-07-01"},
    {"RoundDateMinute", "SQLRF ROUND and TRUNC Date Functions (MI)",
     "TO_CHAR(ROUND(TO_DATE('2026-03-05 14:37:30', 'YYYY-MM-DD HH24:MI:SS'), 'MI'), 'HH24:MI:SS')", "14:38:00"},
    {"TruncDateWw", "SQLRF ROUND and TRUNC Date Functions (WW: same weekday as 1 January)",
     "TO_CHAR(TRUNC(TO_DATE('2026-03-07', 'YYYY-MM-DD'), 'WW'), 'YYYY-MM-DD')", "2026-03-05"},
    {"TruncDateW", "SQLRF ROUND and TRUNC Date Functions (W: same weekday as the 1st)",
     "TO_CHAR(TRUNC(TO_DATE('2026-03-10', 'YYYY-MM-DD'), 'W'), 'YYYY-MM-DD')", "2026-03-08"},
    {"TruncDateIsoYear", "SQLRF ROUND and TRUNC Date Functions (IYYY: Monday of the ISO year)",
     "TO_CHAR(TRUNC(TO_DATE('2026-03-05', 'YYYY-MM-DD'), 'IYYY'), 'YYYY-MM-DD')", "2025-12-29"},
    {"RoundDateWeekDay", "SQLRF ROUND and TRUNC Date Functions (DAY: nearest first day of the week)",
     "TO_CHAR(ROUND(TO_DATE('2026-03-05', 'YYYY-MM-DD'), 'DAY'), 'YYYY-MM-DD')", "2026-03-08"},
    {"RoundDateYearDown", "SQLRF ROUND and TRUNC Date Functions (YEAR rounds up on 1 July)",
     "TO_CHAR(ROUND(TO_DATE('2026-06-30', 'YYYY-MM-DD'), 'YYYY'), 'YYYY-MM-DD')", "2026-01-01"},
    {"TruncDateBadUnit", "ERR ORA-01821", "TRUNC(TO_DATE('2026-03-05', 'YYYY-MM-DD'), 'XX')", "ORA-01821: date format not recognized"},
    {"DateMinusDate", "SQLRF Datetime/Interval Arithmetic", "TO_DATE('2026-03-05', 'YYYY-MM-DD') - TO_DATE('2026-03-01', 'YYYY-MM-DD')", "4"},
    {"DatePlusFraction", "SQLRF Datetime/Interval Arithmetic",
     "TO_CHAR(TO_DATE('2026-03-05', 'YYYY-MM-DD') + 0.5, 'YYYY-MM-DD HH24:MI')", "2026-03-05 12:00"},
    {"AddMonthsLastDay", "SQLRF ADD_MONTHS: last day stays last day",
     "TO_CHAR(ADD_MONTHS(TO_DATE('2026-02-28', 'YYYY-MM-DD'), 1), 'YYYY-MM-DD')", "2026-03-31"},
    {"LastDayExample", "SQLRF LAST_DAY", "TO_CHAR(LAST_DAY(TO_DATE('2024-02-10', 'YYYY-MM-DD')), 'YYYY-MM-DD')", "2024-02-29"},
    {"MonthsBetweenExample", "SQLRF MONTHS_BETWEEN example",
     "ROUND(MONTHS_BETWEEN(TO_DATE('02-02-1995', 'MM-DD-YYYY'), TO_DATE('01-01-1995', 'MM-DD-YYYY')), 6)", "1.032258"},
    // ---------------------------------------------------------------- the backends' own catalogs
    {"SqliteMasterHidden", "SQLRF (no such object: ORA-00942)", "SELECT COUNT(*) R FROM sqlite_master",
     "ORA-00942: table or view does not exist"},
    {"PgCatalogHidden", "SQLRF (no such object: ORA-00942)", "SELECT COUNT(*) R FROM pg_catalog.pg_roles",
     "ORA-00942: table or view does not exist"},
    {"InformationSchemaHidden", "SQLRF (no such object: ORA-00942)", "SELECT COUNT(*) R FROM information_schema.tables",
     "ORA-00942: table or view does not exist"},
    {"GroupFunctionInWhere", "ERR ORA-00934", "SELECT 1 R FROM DUAL WHERE COUNT(*) > 0", "ORA-00934: group function is not allowed here"},
    {"PgClassUnqualifiedHidden", "SQLRF (no such object: ORA-00942)", "SELECT COUNT(*) R FROM pg_class", "ORA-00942: table or view does not exist"},
    {"SqliteSchemaHidden", "SQLRF (no such object: ORA-00942)", "SELECT COUNT(*) R FROM sqlite_schema", "ORA-00942: table or view does not exist"},
    {"DualOneRow", "SQLRF Selecting from the DUAL Table", "SELECT COUNT(*) R FROM DUAL", "1"},
};

struct Outcome
{
    std::string text;
};

// The text the sql command prints for the statement: the value of the only
// column of the only row, or the first line of the error.
std::string run(db::Handle handle, const QString &sql)
{
    const QString statement = sql.startsWith(QLatin1String("SELECT "), Qt::CaseInsensitive)
                                  ? sql
                                  : QStringLiteral("SELECT %1 R FROM DUAL").arg(sql);
    try {
        const db::ResultSet result = db::execute(handle, statement);
        QString printed;
        QTextStream out(&printed);
        host::writeResult(out, result);
        out.flush();
        const QStringList lines = printed.split(QLatin1Char('\n'));
        if (lines.size() != 3 || lines.at(0) != QLatin1String("R") || !lines.at(2).isEmpty())
            return "unexpected result: " + printed.toStdString();
        return lines.at(1).toStdString();
    } catch (const core::Exception &e) {
        return e.message().section(QLatin1Char('\n'), 0, 0).toStdString();
    }
}

struct CaseParam
{
    Target target;
    const OracleCase *item;
};

void PrintTo(const CaseParam &param, std::ostream *out)
{
    *out << param.item->sql;
}

class OracleCases : public ::testing::TestWithParam<CaseParam>
{
protected:
    static void TearDownTestSuite()
    {
        for (auto &c : s_connections)
            c.reset();
        for (auto &d : s_databases)
            d.reset();
    }

    void SetUp() override
    {
        const Target target = GetParam().target;
        if (!targetAvailable(target))
            GTEST_SKIP() << "no PostgreSQL server (scripts/with-pg-cluster sets KEVRA_TEST_PG_URI)";
        const char *gap = target == Target::Sqlite ? GetParam().item->sqliteGap : GetParam().item->postgresqlGap;
        if (*gap)
            GTEST_SKIP() << gap;
        const size_t i = size_t(target);
        if (!s_databases[i]) {
            s_databases[i] = createFixtureDatabase(false, target);
            s_connections[i] = std::make_unique<Connection>(*s_databases[i]);
        }
        m_handle = s_connections[i]->handle();
    }

    db::Handle m_handle = nullptr;
    static std::unique_ptr<FixtureDatabase> s_databases[2];
    static std::unique_ptr<Connection> s_connections[2];
};

std::unique_ptr<FixtureDatabase> OracleCases::s_databases[2];
std::unique_ptr<Connection> OracleCases::s_connections[2];

std::vector<CaseParam> allCases()
{
    std::vector<CaseParam> cases;
    for (Target target : kTargets)
        for (const OracleCase &item : kCases)
            cases.push_back({target, &item});
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<CaseParam> &info)
{
    return std::string(info.param.target == Target::Sqlite ? "SQLite_" : "PostgreSQL_") + info.param.item->name;
}

} // namespace

TEST_P(OracleCases, PrintsOraclesAnswer)
{
    const OracleCase &item = *GetParam().item;
    const std::string printed = run(m_handle, QString::fromUtf8(item.sql));
    EXPECT_EQ(printed, std::string(item.expected)) << item.sql << "  [" << item.source << "]";
}

INSTANTIATE_TEST_SUITE_P(Documented, OracleCases, ::testing::ValuesIn(allCases()), caseName);
