// The inconsistency list: grid, count, header lines and the printed report.
#include "erro_fixture.h"

#include "core/convert.h"
#include "report/report.h"
#include "ui/datagrid.h"
#include "ui/useractions.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>

namespace {

// The text of a PDF page area (millimetres from the page's top-left corner),
// as pdftotext reads it.
QString textoPdf(const QString &arquivo, double x = 0, double y = 0, double largura = 0, double altura = 0)
{
    const auto pontos = [](double mm) { return QString::number(qRound(mm * 72.0 / 25.4)); };
    QStringList argumentos {QStringLiteral("-layout")};
    if (largura > 0) {
        argumentos << QStringLiteral("-x") << pontos(x) << QStringLiteral("-y") << pontos(y) << QStringLiteral("-W")
                   << pontos(largura) << QStringLiteral("-H") << pontos(altura);
    }
    argumentos << arquivo << QStringLiteral("-");
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), argumentos);
    if (!pdftotext.waitForFinished() || pdftotext.exitCode() != 0)
        return QString();
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// 300 characters of distinct words.
QString descricaoLonga()
{
    QString texto;
    for (int i = 1; texto.size() < 300; ++i)
        texto += QStringLiteral("termo%1 ").arg(i, 3, 10, QLatin1Char('0'));
    texto.truncate(300);
    return texto;
}

} // namespace

class ListaTest : public ErroFixture
{
protected:
    void SetUp() override
    {
        ErroFixture::SetUp();
        m_db->exec(QStringLiteral("INSERT INTO KEVRA_FIS__EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL)"
                                  " VALUES (7, 'Frigorífico Boa Vista ltda')"));
        // Failures of the list's own events are recorded, not shown.
        uitest::resetRecorders();
    }

    void TearDown() override
    {
        if (auto *lista = std::exchange(F_ProcessarContabilizacaoInconsistencia, nullptr))
            lista->free();
        ErroFixture::TearDown();
    }

    // The rows as grava_inconsistencia leaves them.
    void gravaInconsistencias()
    {
        db::TQuery query;
        query.setDatabaseName(QStringLiteral("Data_Base"));
        query.sql().add(QStringLiteral("BEGIN KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;"));
        query.execSQL();
    }
};

TEST_F(ListaTest, GridShows250CharactersAndTheReportTheWholeDescription)
{
    defineEmpresa(7);
    const QString descricao = descricaoLonga();
    ASSERT_EQ(descricao.size(), 300);
    registraInconsistencia(7, core::encodeDate(2026, 3, 5), 4711, QStringLiteral("NF Entrada"), QStringLiteral("000123"),
                           descricao);
    registraInconsistencia(7, core::encodeDate(2026, 3, 4), 12, QStringLiteral("Frete"), QStringLiteral("9"),
                           QStringLiteral("Conta contábil inexistente"));
    gravaInconsistencias();

    TF_ProcessarContabilizacaoInconsistencia *lista = CriaListaInconsistencias();
    ASSERT_EQ(lista, F_ProcessarContabilizacaoInconsistencia);
    EXPECT_EQ(lista->sEmpresaContabil, QStringLiteral("FRIGORíFICO BOA VISTA LTDA"));
    const QString hoje = core::formatDateTime(QStringLiteral("dd/mm/yyyy"), DataServidor());
    EXPECT_EQ(lista->sPeriodoContabil, hoje + QStringLiteral(" a ") + hoje);

    // The grid, in the query's order (by date).
    QAbstractItemModel *modelo = lista->cxGrid1->model();
    ASSERT_EQ(modelo->rowCount(), 2);
    ASSERT_EQ(modelo->columnCount(), 6);
    const QStringList titulos {QStringLiteral("Empresa"), QStringLiteral("Data"), QStringLiteral("Chave"),
                               QStringLiteral("Espécie"), QStringLiteral("Documento"), QStringLiteral("Descrição")};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(modelo->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), titulos[c]);
    EXPECT_EQ(modelo->index(0, 4).data().toString(), QStringLiteral("9"));
    EXPECT_EQ(modelo->index(1, 1).data().toString(), QStringLiteral("05/03/2026"));
    EXPECT_EQ(modelo->index(1, 5).data().toString(), descricao.left(250));
    EXPECT_EQ(lista->cxGrid1->columnWidth(0), 76);
    EXPECT_EQ(lista->cxGrid1->columnWidth(4), 146);
    EXPECT_EQ(lista->cxGrid1Rodape->texto(0), QStringLiteral("Total:2"));

    // The report, to a PDF file.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("inconsistencias.pdf"));
    lista->Relatorio->setDeviceType(report::DeviceType::Pdf);
    lista->Relatorio->setTextFileName(arquivo);
    lista->Relatorio->print();

    const QString pagina = textoPdf(arquivo);
    EXPECT_TRUE(pagina.contains(QStringLiteral("Relação Inconsistências Contabilização"))) << pagina.toStdString();
    EXPECT_TRUE(pagina.contains(QStringLiteral("Empresa:")));
    EXPECT_TRUE(pagina.contains(QStringLiteral("FRIGORíFICO BOA VISTA LTDA"))) << pagina.toStdString();
    EXPECT_TRUE(pagina.contains(hoje + QStringLiteral(" a ") + hoje));
    EXPECT_TRUE(pagina.contains(QStringLiteral("Pag.:")));
    EXPECT_TRUE(pagina.contains(QStringLiteral("4711")));
    EXPECT_TRUE(pagina.contains(QStringLiteral("NF Entrada")));

    // The description column: every word of the 300 characters, in order,
    // over several lines. Left margin 6.35 mm, column at 107.950 mm.
    const QString coluna = textoPdf(arquivo, 6.35 + 107.5, 6.35 + 38.1, 86.5, 120);
    const QStringList linhas = coluna.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    int linhasLongas = 0;
    for (const QString &linha : linhas)
        if (linha.trimmed().startsWith(QStringLiteral("termo")))
            ++linhasLongas;
    EXPECT_TRUE(coluna.simplified().endsWith(descricao.simplified())) << coluna.toStdString();
    EXPECT_GE(linhasLongas, 4) << coluna.toStdString();
}

TEST_F(ListaTest, WithoutCompanyTheHeaderSaysTodas)
{
    registraInconsistencia(1, core::encodeDate(2026, 1, 2), 1, QStringLiteral("NF"), QStringLiteral("1"),
                           QStringLiteral("x"));
    gravaInconsistencias();
    TF_ProcessarContabilizacaoInconsistencia *lista = CriaListaInconsistencias();
    EXPECT_EQ(lista->sEmpresaContabil, QStringLiteral("<Todas>"));

    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("todas.pdf"));
    lista->Relatorio->setDeviceType(report::DeviceType::Pdf);
    lista->Relatorio->setTextFileName(arquivo);
    lista->Relatorio->print();
    EXPECT_TRUE(textoPdf(arquivo).contains(QStringLiteral("<Todas>")));
}

TEST_F(ListaTest, WindowKeepsItsDesign)
{
    TF_ProcessarContabilizacaoInconsistencia *lista = CriaListaInconsistencias();
    EXPECT_EQ(lista->caption(), QStringLiteral("Inconsistências Contábeis"));
    EXPECT_EQ(lista->clientSize(), QSize(885, 560));
    EXPECT_TRUE(lista->borderIcons().testFlag(ui::Form::Maximize));
    const QList<QWidget *> barra = lista->ToolBar1->controls();
    const int sair = barra.indexOf(lista->B_Sair);
    ASSERT_GE(sair, 0);
    ASSERT_LT(sair + 2, barra.size());
    EXPECT_EQ(barra[sair + 1], lista->ToolButton1);
    EXPECT_EQ(barra[sair + 2], lista->B_Imprime);
    EXPECT_EQ(lista->B_Imprime->caption(), QStringLiteral("&Imprime"));
    EXPECT_EQ(lista->B_Imprime->hint(), QStringLiteral("Imprimir o relatório"));
    EXPECT_EQ(lista->B_Imprime->size(), QSize(65, 26));
    EXPECT_EQ(lista->Q_Inconsistencia->sql().lines(),
              (QStringList {QStringLiteral("select i.*,"),
                            QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
                            QStringLiteral("  from kevra_fis.inconsistencia_contabilizacao i"),
                            QStringLiteral("order by i.data,"), QStringLiteral("         i.especie")}));
    EXPECT_TRUE(lista->Q_Inconsistencia->active());
    EXPECT_EQ(lista->cxGrid1Rodape->texto(0), QStringLiteral("Total:0"));
    EXPECT_EQ(lista->Relatorio->orientation(), report::Orientation::Portrait);
    EXPECT_DOUBLE_EQ(lista->Relatorio->margins().bottom, 19.05);
    EXPECT_EQ(lista->cxGrid1->horizontalHeader()->defaultAlignment(), Qt::AlignCenter);
}

TEST_F(ListaTest, TotalUsesThousandsSeparators)
{
    EXPECT_EQ(TF_ProcessarContabilizacaoInconsistencia::textoTotal(0), QStringLiteral("Total:0"));
    EXPECT_EQ(TF_ProcessarContabilizacaoInconsistencia::textoTotal(1234567), QStringLiteral("Total:1.234.567"));
}

TEST_F(ListaTest, PrintGoesThroughThePrintDialogToAPdfFile)
{
    defineEmpresa(7);
    registraInconsistencia(7, core::encodeDate(2026, 1, 2), 55, QStringLiteral("NF"), QStringLiteral("1"),
                           QStringLiteral("Conta de resultado bloqueada"));
    gravaInconsistencias();
    TF_ProcessarContabilizacaoInconsistencia *lista = CriaListaInconsistencias();
    uitest::FormDriver driver(lista);
    driver.showModeless();
    uitest::saveScreenshot(lista, pastaImagens() + QStringLiteral("/inconsistencias_lista.png"));

    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("impresso.pdf"));
    ui::UserScript dialogos;
    QString problemas;
    dialogos.onProblem([&](const ui::UserScript::Problem &p) { problemas += p.describe(); });
    dialogos.when(QStringLiteral("QPrintDialog"), [&](ui::UserActions &dialogo) { dialogo.printToPdf(arquivo); });
    dialogos.when(QStringLiteral("QPrintDialog"), [](ui::UserActions &dialogo) { dialogo.close(); });

    driver.click(QStringLiteral("B_Imprime"));

    EXPECT_EQ(dialogos.shownCount(QStringLiteral("QPrintDialog")), 1);
    EXPECT_EQ(lista->Relatorio->deviceType(), report::DeviceType::Printer);
    EXPECT_TRUE(uitest::exceptions().isEmpty()) << uitest::exceptions().join(QLatin1Char('\n')).toStdString();
    const QString pagina = textoPdf(arquivo);
    EXPECT_TRUE(pagina.contains(QStringLiteral("Conta de resultado bloqueada"))) << pagina.toStdString();
    EXPECT_TRUE(pagina.contains(QStringLiteral("FRIGORíFICO BOA VISTA LTDA")));

    // Cancelled in the dialog: nothing printed, nothing reported.
    QFile::remove(arquivo);
    driver.click(QStringLiteral("B_Imprime"));
    EXPECT_EQ(dialogos.shownCount(QStringLiteral("QPrintDialog")), 2);
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_TRUE(uitest::exceptions().isEmpty());
    EXPECT_TRUE(uitest::messages().shown().empty());
    EXPECT_TRUE(problemas.isEmpty()) << problemas.toStdString();
    lista->hide();
}
