#pragma once

#include "U_Erro.h"
#include "U_KEVRA.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include "testenv.h"
#include "uitest.h"

#include "db/catalog.h"
#include "db/query.h"
#include "host/hostschema.h"
#include "ui/datagrid.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A host database behind "Data_Base", F_Erro installed as the application's
// exception handler, and a log of the accounting steps that ran
// (TESTE_CHAMADA: "grava", "zera").
class ErroFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uitest::application();
        uitest::resetRecorders();
        m_db = std::make_unique<uitest::ScratchDatabase>();
        host::installHostSchema(m_db->handle());
        m_db->exec(QStringLiteral("CREATE TABLE TESTE_CHAMADA (PASSO TEXT)"));
        registraChamada(QStringLiteral("GRAVA_INCONSISTENCIA"), QStringLiteral("grava"));
        registraChamada(QStringLiteral("ZERA_INCONSISTENCIA"), QStringLiteral("zera"));
        uitest::application().createForm(F_Erro);
        uitest::application().setOnException(F_Erro, &TF_Erro::Translate);
    }

    void TearDown() override
    {
        uitest::resetRecorders();
        if (TF_Erro *erro = std::exchange(F_Erro, nullptr))
            erro->free();
        uitest::processEvents();
        m_db.reset();
    }

    // Makes a procedure of PKG_INCONSISTENCIA_CONTABIL write its step to
    // TESTE_CHAMADA before it does its work.
    void registraChamada(const QString &procedimento, const QString &passo)
    {
        m_db->exec(QStringLiteral("UPDATE GW_ROUTINE SET BODY = 'INSERT INTO TESTE_CHAMADA VALUES (''%1'');' || BODY"
                                  " WHERE NAME = 'KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.%2'")
                       .arg(passo, procedimento));
    }

    void trocaRotina(const QString &nome, const QString &corpo)
    {
        QString texto = corpo;
        texto.replace(QLatin1Char('\''), QStringLiteral("''"));
        m_db->exec(QStringLiteral("UPDATE GW_ROUTINE SET BODY = '%1' WHERE NAME = '%2'").arg(texto, nome));
    }

    QStringList chamadas() const { return coluna(QStringLiteral("select passo from teste_chamada")); }

    QStringList coluna(const QString &sql) const
    {
        db::TQuery query;
        query.setDatabaseName(QStringLiteral("Data_Base"));
        query.sql().add(sql);
        query.open();
        QStringList valores;
        for (query.first(); !query.eof(); query.next())
            valores << query.field(0).asString();
        return valores;
    }

    int contagem(const QString &tabela) const
    {
        return coluna(QStringLiteral("select count(*) from ") + tabela).value(0).toInt();
    }

    // An inconsistency found by the online accounting for the logged-in user.
    void registraInconsistencia(double empresa, double data, double chave, const QString &especie,
                                const QString &documento, const QString &descricao)
    {
        db::TQuery query;
        query.setDatabaseName(QStringLiteral("Data_Base"));
        query.sql().add(QStringLiteral("BEGIN KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.registra_inconsistencia("
                                       ":empresa, :data, :chave, :especie, :documento, :descricao); END;"));
        query.paramByName(QStringLiteral("empresa")).setAsFloat(empresa);
        query.paramByName(QStringLiteral("data")).setAsDateTime(data);
        query.paramByName(QStringLiteral("chave")).setAsFloat(chave);
        query.paramByName(QStringLiteral("especie")).setAsString(especie);
        query.paramByName(QStringLiteral("documento")).setAsString(documento);
        query.paramByName(QStringLiteral("descricao")).setAsString(descricao);
        query.execSQL();
    }

    void defineEmpresa(double empresa)
    {
        db::TQuery query;
        query.setDatabaseName(QStringLiteral("Data_Base"));
        query.sql().add(QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_EMPRESA(:empresa); END;"));
        query.paramByName(QStringLiteral("empresa")).setAsFloat(empresa);
        query.execSQL();
    }

    // Runs a statement as an event handler of the module would: its failure
    // goes to the application's exception handling.
    void executaComoEvento(const QString &sql)
    {
        ui::guard(nullptr, [&] {
            db::TQuery query;
            query.setDatabaseName(QStringLiteral("Data_Base"));
            query.sql().add(sql);
            query.execSQL();
        });
    }

    std::unique_ptr<uitest::ScratchDatabase> m_db;
};

// Where the tests leave their screenshots (testenv::screenshotDir).
inline QString pastaImagens()
{
    return testenv::screenshotDir();
}
