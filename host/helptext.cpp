/*
 * Composes the help and version texts of kevra-host and writes them to a stream. printUsage and
 * printCommandHelp take the width from helpWidth and send their paragraphs through wrapText, which
 * ends its last line with a line break too, so callers add one only for a blank line.
 * describeOptions lays out the options in two columns, and its text reaches printCommandHelp
 * ready-made, to be printed without further wrapping. The command list comes from CommandRegistry.
 */
#include "helptext.h"

#include "installpaths.h"

#include <QTextStream>

#include <sys/ioctl.h>
#include <unistd.h>

namespace host {

namespace {

const char kExitCodes[] = "Códigos de saída: 0 concluído, 1 falha, 2 uso incorreto.";

// Exit codes a command has of its own, beyond the common ones.
QString ownExitCodes(const QString &command)
{
    if (command == QLatin1String("print"))
        return QStringLiteral("print: 3 o inventário não existe, 4 o inventário não tem linhas (nenhum PDF é gravado).");
    return QString();
}

} // namespace

int helpWidth()
{
    // 0 stands for "not known yet": it stays when output goes to a pipe or the terminal reports no
    // columns. COLUMNS unset or not a number also reads as 0, and 80 then applies. A terminal of
    // 200 columns gives 120, one of 30 gives 40.
    int width = 0;
    winsize size {};
    if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        width = size.ws_col;
    if (width == 0)
        width = qEnvironmentVariableIntValue("COLUMNS");
    if (width <= 0)
        width = 80;
    return qBound(40, width, 120);
}

// Fills lines greedily: column counts the characters already on the line, indent included, and
// empty tells that it holds no word yet. With width 10 and indent 2, "abc def ghi" reaches column
// 5, then 9; "ghi" would need 13, so it starts a second line.
QString wrapText(const QString &text, int width, int indent, int firstIndent)
{
    if (firstIndent < 0)
        firstIndent = indent;
    QString result;
    const QStringList paragraphs = text.split(u'\n');
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        // Only the first paragraph starts at firstIndent; those after a line break start at
        // indent.
        int column = p == 0 ? firstIndent : indent;
        QString line(column, u' ');
        bool empty = true;
        // Runs of spaces, leading ones included, collapse into one, so text cannot be aligned with
        // spaces.
        for (const QString &word : paragraphs.at(p).split(u' ', Qt::SkipEmptyParts)) {
            // The test is skipped on a line without words, so a word too long for any line is
            // placed whole instead of leaving empty lines before it.
            if (!empty && column + 1 + word.size() > width) {
                result += line + u'\n';
                line = QString(indent, u' ');
                column = indent;
                empty = true;
            }
            if (!empty) {
                line += u' ';
                ++column;
            }
            line += word;
            column += int(word.size());
            empty = false;
        }
        // A paragraph without words still gives a line; even an empty text yields one.
        result += line + u'\n';
    }
    return result;
}

QString describeOptions(const OptionList &options)
{
    OptionList all = options;
    // Added here, after the command's own options, so that a command need not list them.
    all << OptionSpec {QStringLiteral("help"), QString(), QStringLiteral("mostra esta ajuda e sai (também -h)")}
        << OptionSpec {QStringLiteral("version"), QString(), QStringLiteral("mostra a versão e sai")};
    QStringList left;
    int column = 0;
    for (const OptionSpec &spec : all) {
        left << QStringLiteral("--") + spec.name + (spec.valueName.isEmpty() ? QString() : QLatin1Char(' ') + spec.valueName);
        column = qMax(column, int(left.last().size()));
    }
    // Long option names put their description on the next line.
    const int width = helpWidth();
    // The cap keeps one long name from pushing every description to the right. The 4 is two spaces
    // before the name and at least two after it: a longest entry of 10 puts descriptions at column
    // 14, one of 30 at column 28.
    column = qMin(column, 24) + 4;
    QString text;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QString name = QStringLiteral("  ") + left.at(i);
        // wrapText begins its text with column spaces; mid cuts off as many as the name takes, so
        // the description still starts at column. At column 28 an entry of 24 characters fits (2 +
        // 24 + 2), and one of 25 goes on a line of its own.
        if (name.size() + 2 <= column)
            text += name + wrapText(all.at(i).description, width, column, column).mid(name.size());
        else
            text += name + u'\n' + wrapText(all.at(i).description, width, column);
    }
    return text;
}

void printUsage(QTextStream &out)
{
    const int width = helpWidth();
    out << "Uso: kevra-host COMANDO [ARGUMENTOS]\n"
           "     kevra-host --version | --help\n"
           "     kevra-host COMANDO --help | --version\n"
           "     kevra-host help COMANDO\n\nComandos:\n";
    for (const Command &command : CommandRegistry::instance().commands()) {
        // The command starts at column 2 and its continuation lines at 6, level with the summary.
        out << wrapText(QStringLiteral("kevra-host %1 %2").arg(command.name, command.usage), width, 6, 2);
        out << wrapText(command.summary, width, 6);
    }
    out << '\n'
        << wrapText(QStringLiteral("Comandos que entram no banco aceitam --user USUÁRIO com a senha em --password-file "
                                   "ARQUIVO, na variável KEVRA_PASSWORD ou digitada no terminal, e --settings ARQUIVO "
                                   "(configuração; sem ela, $KEVRA_SETTINGS, $XDG_CONFIG_HOME/kevra/kevra.ini e "
                                   "/etc/kevra/kevra.ini, nesta ordem)."),
                    width, 0)
        << wrapText(QStringLiteral("O módulo é procurado ao lado do programa; --module ARQUIVO ou $KEVRA_MODULE indicam outro."),
                    width, 0)
        << wrapText(QStringLiteral("BANCO é o caminho de um arquivo de banco (SQLite) ou o endereço de um banco num "
                                   "servidor PostgreSQL (postgresql://[USUÁRIO@]SERVIDOR[:PORTA]/BANCO ou "
                                   "postgresql:///BANCO?host=PASTA_DO_SOQUETE), sem senha: as senhas vêm do terminal, "
                                   "de --password-file ou de KEVRA_PASSWORD; o PGPASSFILE do libpq (~/.pgpass) serve só ao "
                                   "administrador em init-db. Os parâmetros do libpq valem no endereço, como TLS com o "
                                   "certificado conferido: ?sslmode=verify-full&sslrootcert=ARQUIVO_DA_AUTORIDADE."),
                    width, 0)
        << '\n'
        << wrapText(QString::fromUtf8(kExitCodes), width, 0) << wrapText(ownExitCodes(QStringLiteral("print")), width, 0)
        << wrapText(QStringLiteral("Manual: man kevra-host; o arquivo de configuração: man 5 kevra.ini."), width, 0);
}

void printCommandHelp(QTextStream &out, const Command &command, const QString &optionLines)
{
    const int width = helpWidth();
    // The summary gets its full stop here, since the list in printUsage shows it without one.
    out << wrapText(QStringLiteral("Uso: kevra-host %1 %2").arg(command.name, command.usage), width, 6, 0) << '\n'
        << wrapText(command.summary + u'.', width, 0) << "\nOpções:\n"
        << optionLines << '\n'
        << wrapText(QString::fromUtf8(kExitCodes), width, 0);
    const QString own = ownExitCodes(command.name);
    // Without this test an empty text would print a blank line, as wrapText returns a line even
    // for no words.
    if (!own.isEmpty())
        out << wrapText(own, width, 0);
}

void printVersion(QTextStream &out)
{
    out << "kevra-host " << programVersion() << '\n';
}

} // namespace host
