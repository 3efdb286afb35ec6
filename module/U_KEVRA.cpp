#include "U_KEVRA.h"

#include "db/query.h"

namespace {

const QString kMarcador = QStringLiteral("*BDE*");

} // namespace

core::DateTime DataServidor()
{
    db::TQuery query;
    query.setDatabaseName(QStringLiteral("Data_Base"));
    query.sql().add(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    query.open();
    return query.fieldByName(QStringLiteral("Data")).asDateTime();
}

QVariant EmpresaAtual()
{
    db::TQuery query;
    query.setDatabaseName(QStringLiteral("Data_Base"));
    query.sql().add(QStringLiteral("select KEVRA.PKG_KEVRA.Get_Empresa EMPRESA from dual"));
    query.open();
    const db::TField &empresa = query.fieldByName(QStringLiteral("EMPRESA"));
    return QVariant(empresa.isNull() ? 0 : empresa.asInteger());
}

QString NomeEmpresa(double codigo_empresa)
{
    if (codigo_empresa <= 0)
        return QStringLiteral("<Todas>");

    db::TQuery query;
    query.setDatabaseName(QStringLiteral("Data_Base"));
    query.sql().add(QStringLiteral("select RAZAO_SOCIAL NOME from KEVRA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    query.paramByName(QStringLiteral("empresa")).setAsFloat(codigo_empresa);
    query.open();
    if (query.isEmpty())
        return QString();
    return MaiusculasAscii(query.fieldByName(QStringLiteral("NOME")).asString());
}

QString LeParametrosSessao()
{
    QString texto;
    db::TQuery query;
    query.setDatabaseName(QStringLiteral("data_base"));
    query.sql().add(QStringLiteral("select s.name, s.c_value from kevra.kevra_session s"));
    query.sql().add(QStringLiteral(" where s.name like '*BDE*%'"));
    query.sql().add(QStringLiteral(" order by s.n_value"));
    query.open();
    const db::TField &nome = query.fieldByName(QStringLiteral("name"));
    const db::TField &valor = query.fieldByName(QStringLiteral("c_value"));
    for (query.first(); !query.eof(); query.next()) {
        QString chave = nome.asString();
        chave.remove(kMarcador, Qt::CaseSensitive);
        texto += chave + QLatin1Char('=') + (valor.isNull() ? QString() : valor.asString()) + QStringLiteral("\r\n");
    }
    query.close();

    query.sql().clear();
    query.sql().add(QStringLiteral("delete from kevra.kevra_session s where s.name like '*BDE*%'"));
    query.execSQL();
    return texto;
}

QString MaiusculasAscii(const QString &texto)
{
    QString resultado = texto;
    for (QChar &c : resultado) {
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(char16_t(c.unicode() - u'a' + u'A'));
    }
    return resultado;
}
