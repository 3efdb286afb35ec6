#pragma once

// The statements the module sends to the host database, item by item as its
// queries hold them. Shared by the host database tests and the benchmark; the
// report screen's come from the reports unit itself.

#include "U_RSumarioInventarioFisico_Sql.h"

#include <QString>
#include <QStringList>

namespace hosttest {

// Report screen: the statements its queries really hold.
inline QStringList qRelatorio()
{
    return sumario::sqlRelatorio();
}
inline QStringList qInventario()
{
    return sumario::sqlInventario();
}
inline QStringList qCaixas()
{
    return sumario::sqlCaixas();
}
inline QString lookupInventario()
{
    return sumario::sqlPesquisaInventario();
}

// Session adoption and shared routines.
inline QStringList sessionRowsSelect()
{
    return {QStringLiteral("select name, c_value from kevra.kevra_session"),
            QStringLiteral(" where name like '*BDE*%'"),
            QStringLiteral(" order by n_value")};
}
inline QString sessionRowsDelete()
{
    return QStringLiteral("delete from kevra.kevra_session where name like '*BDE*%'");
}
inline QString setNlsParameters()
{
    return QStringLiteral("BEGIN KEVRA.SET_NLS_PARAMETERS; END;");
}
inline QString setEmpresa()
{
    return QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_EMPRESA(:empresa); END;");
}
inline QString dataServidor()
{
    return QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL");
}
inline QString empresaAtual()
{
    return QStringLiteral("select KEVRA.PKG_KEVRA.Get_Empresa EMPRESA from dual");
}
inline QString nomeEmpresa()
{
    return QStringLiteral("select RAZAO_SOCIAL NOME from KEVRA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa");
}

// Error dialog and the accounting inconsistency list.
inline QString mensagemErro()
{
    return QStringLiteral("select kevra.pkg_erro.mensagem_erro(:1) mensagem from dual");
}
inline QString gravaInconsistencia()
{
    return QStringLiteral("BEGIN") + QStringLiteral("  KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") + QStringLiteral("END;");
}
inline QString zeraInconsistencia()
{
    return QStringLiteral("BEGIN") + QStringLiteral("  KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;") + QStringLiteral("  DELETE KEVRA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;");
}
inline QStringList qInconsistencia()
{
    return {QStringLiteral("select i.*,"),
            QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
            QStringLiteral("  from kevra_fis.inconsistencia_contabilizacao i"),
            QStringLiteral("order by i.data,"),
            QStringLiteral("         i.especie")};
}

} // namespace hosttest
