/*
 * Tells PostgreSQL connection URIs from other database locations by their prefix, and rejects
 * those that libpq cannot parse or that hold a password. The URI is only parsed; no connection is
 * made.
 */
#include "serverlocation.h"

#include "core/errors.h"

#include <libpq-fe.h>

namespace host {

bool isServerUri(const QString &location)
{
    return location.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) || location.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

void checkServerUri(const QString &uri)
{
    const QByteArray text = uri.toUtf8();
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(text.constData(), &error);
    if (!options) {
        // libpq's reason may quote the URI: it is not repeated.
        PQfreemem(error);
        throw core::Exception(QStringLiteral("Endereço de servidor PostgreSQL inválido. Use "
                                             "postgresql://[USUÁRIO@]SERVIDOR[:PORTA]/BANCO ou "
                                             "postgresql:///BANCO?host=PASTA_DO_SOQUETE."));
    }
    bool hasPassword = false;
    for (const PQconninfoOption *option = options; option->keyword; ++option) {
        // The parsed options are searched rather than the text, so a password before the @ and one
        // given as ?password=... are both found. An empty value counts as none.
        if (qstrcmp(option->keyword, "password") == 0 && option->val && *option->val)
            hasPassword = true;
    }
    // The list is freed before the throw below; only the flag outlives it.
    PQconninfoFree(options);
    if (hasPassword)
        throw core::Exception(QStringLiteral("O endereço do servidor não pode trazer senha (ela apareceria no ps e no "
                                             "histórico do terminal). Tire a senha do endereço: o kevra-host a pede no "
                                             "terminal ou a lê de --password-file, e o libpq a lê do arquivo PGPASSFILE "
                                             "(~/.pgpass)."));
}

} // namespace host
