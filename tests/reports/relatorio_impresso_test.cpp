// The printed summary, read back from the PDF the form prints when the user
// chooses "Print to File (PDF)" in the print dialog.

#include "sumario_fixture.h"

#include "U_RSumarioInventarioFisico.h"

#include "lookup/C_PesquisaGlobal5.h"
#include "ui/application.h"

#include <QDate>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace sumario_test;

namespace {

struct Linha
{
    const char *descricao;
    const char *codigo;
    QStringList figuras; // Qtde and Peso of balance, reads, difference
};

// Inventory 20, in the report's order (by description); worked out in sumario_fixture.cpp.
std::vector<Linha> linhasInventarioCompleto()
{
    std::vector<Linha> linhas = {
        {"ACEM BOVINO", "201", {"2", "21,75", "0", "0,00", "-2", "-21,75"}},
        {"BACON SUINO", "202", {"0", "0,00", "2", "11,40", "2", "11,40"}},
        {"CONTRAFILE BOVINO", "203", {"3", "63,00", "2", "41,00", "-1", "-22,00"}},
        {"COXAO DURO BOVINO", "204", {"1", "30,00", "1", "30,00", "0", "0,00"}},
        {"COXAO MOLE BOVINO", "205", {"0", "0,00", "1", "28,00", "1", "28,00"}},
        {"FRALDINHA BOVINA", "206", {"3", "14,25", "2", "11,25", "-1", "-3,00"}},
        {"PICANHA BOVINA", "207", {"3", "1.234,56", "0", "0,00", "-3", "-1.234,56"}},
        {"TOUCINHO SUINO", "208", {"7", "70,28", "7", "70,28", "0", "0,00"}},
    };
    static std::vector<QByteArray> nomes;
    static std::vector<QByteArray> codigos;
    if (nomes.empty()) {
        for (int k = 1; k <= kEnchimentos; ++k) {
            nomes.push_back(QStringLiteral("XARQUE %1").arg(k, 2, 10, QLatin1Char('0')).toLatin1());
            codigos.push_back(QByteArray::number(300 + k));
        }
    }
    for (int k = 1; k <= kEnchimentos; ++k) {
        const QString kg = QStringLiteral("%1,00").arg(k);
        linhas.push_back({nomes[k - 1].constData(), codigos[k - 1].constData(), {"1", kg, "0", "0,00", "-1", QLatin1Char('-') + kg}});
    }
    return linhas;
}

// Totals of inventory 20: the lines above plus 40 fillers of 1 box and k kg
// (40 boxes, 820 kg).
const QStringList kTotaisInventarioCompleto = {"59", "2.253,84", "15", "191,93", "-44", "-2.061,91"};

// Whether a line of the page holds exactly these words.
bool temLinha(const QString &pagina, const QStringList &palavras)
{
    for (const QString &linha : pagina.split(QLatin1Char('\n'))) {
        if (linha.split(QLatin1Char(' '), Qt::SkipEmptyParts) == palavras)
            return true;
    }
    return false;
}

// The situation text of the header (the end of the count may share its line).
QString situacao(const QString &pagina)
{
    QString resto = lineWith(pagina, QStringLiteral("Situação:"));
    resto = resto.mid(resto.indexOf(QStringLiteral("Situação:")) + 9);
    return resto.left(resto.indexOf(QStringLiteral("Data Fim"))).trimmed();
}

QString hoje()
{
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}

class RelatorioImpressoTest : public SumarioSuite
{
protected:
    void SetUp() override
    {
        uitest::resetRecorders();
        ASSERT_TRUE(pasta.isValid());
        form = ui::create<TF_RSumarioInventarioFisico>(nullptr);
    }

    void TearDown() override
    {
        form->free();
        uitest::processEvents();
        EXPECT_TRUE(uitest::exceptions().isEmpty()) << uitest::exceptions().join(u'\n').toStdString();
    }

    // Prints the inventory to a PDF and returns its pages as text.
    QStringList imprime(int inventario, bool detalhes)
    {
        const QString arquivo = pasta.filePath(QStringLiteral("sumario_%1_%2.pdf").arg(inventario).arg(detalhes));
        printToPdf(form, QString::number(inventario), detalhes, arquivo);
        ultimoPdf = arquivo;
        return pdfPages(arquivo);
    }

    // Index of the page holding the text, -1 when none; fails when on several.
    static int paginaCom(const QStringList &paginas, const QString &texto)
    {
        int achada = -1;
        for (int i = 0; i < paginas.size(); ++i) {
            if (paginas[i].contains(texto)) {
                EXPECT_EQ(achada, -1) << texto.toStdString() << " on more than one page";
                achada = i;
            }
        }
        return achada;
    }

    // Header and page footer of every page.
    static void confereCabecalhoERodape(const QStringList &paginas, const QString &inventario)
    {
        for (int i = 0; i < paginas.size(); ++i) {
            SCOPED_TRACE(QStringLiteral("página %1").arg(i + 1).toStdString());
            const QString &pagina = paginas[i];
            EXPECT_TRUE(pagina.contains(QStringLiteral("Sumário de Inventário")));
            EXPECT_EQ(wordsAfter(pagina, QStringLiteral("Inventário:")).value(0), inventario);
            for (const char *titulo : {"Saldo Anterior", "Etiquetas Lidas", "Variação"})
                EXPECT_TRUE(pagina.contains(QString::fromUtf8(titulo))) << titulo;
            EXPECT_EQ(wordsAfter(pagina, QStringLiteral("Descrição")),
                      (QStringList {"Qtde", "Peso", "Qtde", "Peso", "Qtde", "Peso"}));
            // Footer: maker, user, date of issue, page number (no page count).
            const QString rodape = lineWith(pagina, QStringLiteral("Usuário:"));
            EXPECT_TRUE(rodape.contains(TF_RSumarioInventarioFisico::nomeFabricantePadrao())) << rodape.toStdString();
            EXPECT_EQ(wordsAfter(pagina, QStringLiteral("Usuário:")),
                      (QStringList {usuario(), "Emissão:", hoje(), "Página:", QString::number(i + 1)}));
        }
    }

    QTemporaryDir pasta;
    QString ultimoPdf;
    TF_RSumarioInventarioFisico *form = nullptr;
};

TEST_F(RelatorioImpressoTest, LinesTotalsHeaderAndFooterPageByPage)
{
    const QStringList paginas = imprime(kInventarioCompleto, false);
    ASSERT_GE(paginas.size(), 2) << "the fillers take the lines to a second page";
    confereCabecalhoERodape(paginas, QStringLiteral("20"));

    for (const QString &pagina : paginas) {
        EXPECT_EQ(wordsAfter(pagina, QStringLiteral("Data:")).value(0), QStringLiteral("10/03/2026"));
        EXPECT_EQ(wordsAfter(pagina, QStringLiteral("Data Início Contagem:")),
                  (QStringList {"11/03/2026", "07:00"}));
        EXPECT_EQ(wordsAfter(pagina, QStringLiteral("Data Fim Contagem:")), (QStringList {"11/03/2026", "16:00"}));
        EXPECT_EQ(situacao(pagina), QStringLiteral("Finalizado"));
        EXPECT_EQ(wordsAfter(pagina, QStringLiteral("Almoxarifado:")).mid(0, 3),
                  (QStringList {"1", "-", "CÂMARA"}));
        EXPECT_EQ(wordsAfter(pagina, QStringLiteral("Data Base:")).value(0), QStringLiteral("10/03/2026"));
    }

    // Every line once, in order of description, page after page.
    int paginaAnterior = 0;
    for (const Linha &linha : linhasInventarioCompleto()) {
        const QString descricao = QString::fromUtf8(linha.descricao);
        SCOPED_TRACE(descricao.toStdString());
        const int pagina = paginaCom(paginas, QLatin1Char(' ') + descricao + QLatin1Char(' '));
        ASSERT_GE(pagina, 0);
        EXPECT_GE(pagina, paginaAnterior);
        paginaAnterior = pagina;
        const QString texto = lineWith(paginas[pagina], descricao);
        EXPECT_EQ(texto.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0), QString::fromLatin1(linha.codigo));
        EXPECT_EQ(wordsAfter(paginas[pagina], descricao), linha.figuras);
    }
    // Both lines of one inventory product stay on one page, one after the other.
    const int coxao = paginaCom(paginas, QStringLiteral("COXAO DURO"));
    EXPECT_EQ(paginaCom(paginas, QStringLiteral("COXAO MOLE")), coxao);
    // The first page is full: the lines go on on the next one.
    EXPECT_EQ(paginaCom(paginas, QStringLiteral("ACEM BOVINO")), 0);
    EXPECT_EQ(paginaCom(paginas, QStringLiteral("XARQUE 40")), paginas.size() - 1);

    // Totals once, on the last page, under the last line.
    const QString &ultima = paginas.last();
    const QStringList linhasUltima = ultima.split(QLatin1Char('\n'));
    int posTotais = -1, posUltimaLinha = -1;
    for (int i = 0; i < linhasUltima.size(); ++i) {
        if (linhasUltima[i].split(QLatin1Char(' '), Qt::SkipEmptyParts) == kTotaisInventarioCompleto)
            posTotais = i;
        if (linhasUltima[i].contains(QStringLiteral("XARQUE 40")))
            posUltimaLinha = i;
    }
    EXPECT_GT(posTotais, posUltimaLinha) << ultima.toStdString();
    for (int i = 0; i + 1 < paginas.size(); ++i)
        EXPECT_FALSE(paginas[i].contains(kTotaisInventarioCompleto[1])) << "totals on page " << i + 1;

    // No box lists without the tick.
    for (const QString &pagina : paginas)
        EXPECT_FALSE(pagina.contains(QStringLiteral("10801"))) << pagina.toStdString();
}

TEST_F(RelatorioImpressoTest, BoxListsInSixColumnsUnderEachProductWhenTicked)
{
    const QStringList paginas = imprime(kInventarioCompleto, true);
    ASSERT_GE(paginas.size(), 2);
    // A picture of the first page, as the preview shows it.
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                                QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                QStringLiteral("1"), QStringLiteral("-singlefile"), ultimoPdf,
                                                screensFolder() + QStringLiteral("/sumario_inventario_pagina1")});
    EXPECT_TRUE(pdftoppm.waitForFinished(30000) && pdftoppm.exitCode() == 0);
    confereCabecalhoERodape(paginas, QStringLiteral("20"));
    const QString todas = paginas.join(QLatin1Char('\f'));

    // Seven boxes: a row of six, then a row of one, each with its weight.
    const int pagina = paginaCom(paginas, QStringLiteral("TOUCINHO SUINO"));
    ASSERT_GE(pagina, 0);
    const QStringList linhas = paginas[pagina].split(QLatin1Char('\n'));
    int produto = -1;
    for (int i = 0; i < linhas.size(); ++i) {
        if (linhas[i].contains(QStringLiteral("TOUCINHO SUINO")))
            produto = i;
    }
    ASSERT_GE(produto, 0);
    QStringList caixas;
    for (int i = produto + 1; i < linhas.size() && caixas.size() < 2; ++i) {
        if (!linhas[i].trimmed().isEmpty())
            caixas << linhas[i];
    }
    ASSERT_EQ(caixas.size(), 2);
    EXPECT_EQ(caixas[0].split(QLatin1Char(' '), Qt::SkipEmptyParts),
              (QStringList {"10801", "10,01", "10802", "10,02", "10803", "10,03", "10804", "10,04", "10805", "10,05",
                            "10806", "10,06"}));
    EXPECT_EQ(caixas[1].split(QLatin1Char(' '), Qt::SkipEmptyParts), (QStringList {"10807", "10,07"}));
    // The columns line up: the seventh box starts under the first.
    EXPECT_EQ(caixas[1].indexOf(QStringLiteral("10807")), caixas[0].indexOf(QStringLiteral("10801")));

    // Only the reads that count are listed (the reading rule of the summary).
    EXPECT_TRUE(todas.contains(QStringLiteral("10601")));
    EXPECT_TRUE(todas.contains(QStringLiteral("10604")));
    EXPECT_FALSE(todas.contains(QStringLiteral("10602")));
    EXPECT_FALSE(todas.contains(QStringLiteral("10603")));
    // Boxes in stock that were not read are not listed.
    EXPECT_FALSE(todas.contains(QStringLiteral("10101")));

    // The two lines of one inventory product share one list, after the last of them.
    const int coxao = paginaCom(paginas, QStringLiteral("COXAO MOLE"));
    ASSERT_GE(coxao, 0);
    const QString &paginaCoxao = paginas[coxao];
    const qsizetype duro = paginaCoxao.indexOf(QStringLiteral("COXAO DURO"));
    const qsizetype mole = paginaCoxao.indexOf(QStringLiteral("COXAO MOLE"));
    const qsizetype lista = paginaCoxao.indexOf(QStringLiteral("10401"));
    EXPECT_LT(duro, mole);
    EXPECT_LT(mole, lista);
    EXPECT_EQ(paginaCoxao.count(QStringLiteral("10401")), 1);
    EXPECT_EQ(wordsAfter(paginaCoxao, QStringLiteral("10401")), (QStringList {"30,00", "10501", "28,00"}));

    // Figures and totals as without the lists.
    for (const Linha &linha : linhasInventarioCompleto()) {
        const QString descricao = QString::fromUtf8(linha.descricao);
        const int p = paginaCom(paginas, QLatin1Char(' ') + descricao + QLatin1Char(' '));
        ASSERT_GE(p, 0) << linha.descricao;
        EXPECT_EQ(wordsAfter(paginas[p], descricao), linha.figuras) << linha.descricao;
    }
    EXPECT_TRUE(temLinha(paginas.last(), kTotaisInventarioCompleto)) << paginas.last().toStdString();
}

TEST_F(RelatorioImpressoTest, WithoutBaseDateAndSituationThreeTheHeaderLeavesThemOut)
{
    const QStringList paginas = imprime(kInventarioSemBase, false);
    ASSERT_EQ(paginas.size(), 1);
    confereCabecalhoERodape(paginas, QStringLiteral("21"));
    const QString &pagina = paginas.first();
    EXPECT_FALSE(pagina.contains(QStringLiteral("Data Base"))) << pagina.toStdString();
    EXPECT_TRUE(pagina.contains(QStringLiteral("Situação:")));
    EXPECT_EQ(situacao(pagina), QString());
    EXPECT_EQ(wordsAfter(pagina, QStringLiteral("Almoxarifado:")), (QStringList {"3", "-", "EXPEDIÇÃO"}));
    EXPECT_EQ(wordsAfter(pagina, QStringLiteral("Data:")).value(0), QStringLiteral("20/04/2026"));
    EXPECT_EQ(wordsAfter(pagina, QStringLiteral("BACON SUINO")),
              (QStringList {"2", "16,00", "1", "7,00", "-1", "-9,00"}));
    // One line: the totals repeat it.
    EXPECT_TRUE(temLinha(pagina, {"2", "16,00", "1", "7,00", "-1", "-9,00"})) << pagina.toStdString();
}

} // namespace
