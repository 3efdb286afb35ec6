#pragma once

#include "core/errors.h"
#include "core/export.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace core {

// An INI file: the one layout of every settings and translation file.
//
// - UTF-8 text; a byte-order mark at the start is skipped; lines end in LF or
//   CR LF.
// - Blank lines and lines starting with ';' or '#' are skipped.
// - "[Name]" starts a section; "key=value" sets a key of the current section.
//   Blanks around names, keys and values are removed; the value is the text
//   after the first '='.
// - Section names and keys match without regard to case. A section or key
//   keeps the spelling and the place of its first line; a later line for the
//   same key replaces the value.
// - Any other line, a key before the first section and a section without its
//   closing ']' are errors naming the line.
//
// Reading never blocks on a special file: the file is opened without
// waiting (a FIFO or a device opens at once) and refused unless it is a
// regular file. Files that hold secrets are read with Access::OwnerOnly: a
// symbolic link, a file of another user or one open to its group or others
// is refused. Every check is made on the open descriptor, so the file checked
// is the file read.
class KEVRA_CORE_EXPORT IniFile
{
public:
    enum class Access {
        Any,
        OwnerOnly,
    };

    struct Options
    {
        // What the file is, for messages: "arquivo de configuração".
        QString description = QStringLiteral("arquivo");
        Access access = Access::Any;
        // A site's own rule for files that hold secrets, checked on the open
        // descriptor in place of Access::OwnerOnly's: the sentence refusing
        // the file, or an empty text to accept it. Links are refused too.
        std::function<QString(int descriptor)> secretsCheck;
        qint64 maxSize = 4 * 1024 * 1024;
    };

    struct Entry
    {
        QString key;
        QString value;
        int line = 0;
    };

    IniFile();
    IniFile(const IniFile &other);
    IniFile &operator=(const IniFile &other);
    ~IniFile();

    // Raises IniFileError.
    static IniFile read(const QString &path, const Options &options);
    static IniFile parse(const QByteArray &content, const QString &path, const Options &options);

    QString path() const;
    // Section names in file order.
    QStringList sections() const;
    bool hasSection(const QString &section) const;
    // The keys of a section in file order; none for a missing section.
    QList<Entry> entries(const QString &section) const;
    bool contains(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    // The line of a key's value; 0 when the key is missing.
    int line(const QString &section, const QString &key) const;

private:
    struct Data;
    std::shared_ptr<const Data> d;
};

// A file that could not be read or is not an INI file. message() is the
// whole sentence; problem() and line() let a caller word its own.
class KEVRA_CORE_EXPORT IniFileError : public Exception
{
public:
    enum class Kind {
        NotFound,
        Unreadable,
        NotRegularFile,
        Unsafe,
        TooLarge,
        NotUtf8,
        BadLine,
    };

    IniFileError(Kind kind, const QString &message, const QString &problem, int line = 0);
    ~IniFileError() override;

    Kind kind() const { return m_kind; }
    // What is wrong, without the file: "esperado nome=valor".
    QString problem() const { return m_problem; }
    // The line at fault; 0 when the fault is not in one line.
    int line() const { return m_line; }

private:
    Kind m_kind;
    QString m_problem;
    int m_line;
};

} // namespace core
