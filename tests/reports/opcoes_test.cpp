// The controller's thresholds at their edges, and the summary printed with
// its options off, on and off again.

#include "sumario_fixture.h"

#include "U_RSumarioInventarioFisico.h"
#include "U_RSumarioInventarioFisico_Opcoes.h"

#include "core/errors.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "ui/application.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sumario_test;

namespace {

// Checks the rules for marking a difference and then their effect on the printed summary. The
// first tests call the sumario functions directly: the threshold decision from a table of edge
// cases, the parsing of a threshold and the percentage. The later ones create the form, set
// options on it, print inventory 20 to a PDF and compare either its bytes, with the creation date
// blanked, or the words on its product lines.
struct CasoLimite
{
    // Becomes the suffix of the test's name through the lambda of the instantiation below, so it
    // must be unique and made of letters and digits only.
    const char *nome;
    // An empty optional means the threshold is not set, which differs from 0: a threshold of 0 is
    // set and marks any difference.
    std::optional<double> kg;
    std::optional<double> pct;
    // Base of the percentage; its sign does not matter, so -200 is treated like 200.
    double saldoKg;
    double divergenciaKg;
    bool marcada;
};

class LimiteTest : public ::testing::TestWithParam<CasoLimite>
{
};

TEST_P(LimiteTest, MarksOnlyWhatIsBeyondEveryThresholdSet)
{
    const CasoLimite &c = GetParam();
    sumario::Opcoes opcoes;
    opcoes.limiteKg = c.kg;
    opcoes.limitePct = c.pct;
    EXPECT_EQ(sumario::acimaDoLimite(opcoes, c.saldoKg, c.divergenciaKg), c.marcada);
}

constexpr std::nullopt_t nenhum = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Bordas, LimiteTest,
    ::testing::Values(CasoLimite {"SemLimiteNadaSeMarca", nenhum, nenhum, 10, -1000, false},
                      CasoLimite {"KgIgualAoLimiteNaoPassa", 5.0, nenhum, 100, 5.00, false},
                      CasoLimite {"KgUmCentesimoAcimaPassa", 5.0, nenhum, 100, 5.01, true},
                      CasoLimite {"KgNegativoIgualNaoPassa", 5.0, nenhum, 100, -5.00, false},
                      CasoLimite {"KgNegativoAcimaPassa", 5.0, nenhum, 100, -5.01, true},
                      CasoLimite {"KgArredondadoComoImpressoNaoPassa", 5.0, nenhum, 100, 5.004, false},
                      CasoLimite {"KgLimiteZeroMarcaQualquerDiferenca", 0.0, nenhum, 100, 0.01, true},
                      CasoLimite {"KgLimiteZeroSemDiferencaNaoMarca", 0.0, nenhum, 100, 0.0, false},
                      CasoLimite {"PctIgualAoLimiteNaoPassa", nenhum, 10.0, 200, 20.0, false},
                      CasoLimite {"PctAcimaPassa", nenhum, 10.0, 200, 20.02, true},
                      CasoLimite {"PctNegativoAcimaPassa", nenhum, 10.0, 200, -20.02, true},
                      CasoLimite {"PctSaldoNegativoContaPeloTamanho", nenhum, 10.0, -200, 20.02, true},
                      CasoLimite {"PctSaldoZeroComDiferencaPassa", nenhum, 10.0, 0, 0.01, true},
                      CasoLimite {"PctSaldoZeroSemDiferencaNaoPassa", nenhum, 10.0, 0, 0, false},
                      CasoLimite {"AmbosPassaSoQuemPassaDosDois", 5.0, 10.0, 20, 6, true},
                      CasoLimite {"AmbosKgAcimaPctDentroNaoPassa", 5.0, 10.0, 1000, 6, false},
                      CasoLimite {"AmbosPctAcimaKgDentroNaoPassa", 5.0, 10.0, 20, 4, false},
                      CasoLimite {"AmbosSaldoZeroKgAcimaPassa", 5.0, 10.0, 0, -6, true}),
    [](const ::testing::TestParamInfo<CasoLimite> &info) { return std::string(info.param.nome); });

TEST(LimiteTexto, ThresholdsAreNonNegativeNumbersWithPointOrComma)
{
    EXPECT_EQ(sumario::leLimite(QStringLiteral("5"), QStringLiteral("--limite-kg")), 5.0);
    EXPECT_EQ(sumario::leLimite(QStringLiteral(" 2,5 "), QStringLiteral("--limite-kg")), 2.5);
    EXPECT_EQ(sumario::leLimite(QStringLiteral("0.75"), QStringLiteral("--limite-kg")), 0.75);
    // No thousands point, exponent, unit or sign is accepted, and a comma needs a digit after it.
    for (const char *ruim : {"", "-1", "5kg", "1.000,5", "abc", "1e3", "5,"}) {
        try {
            sumario::leLimite(QString::fromLatin1(ruim), QStringLiteral("--limite-pct"));
            ADD_FAILURE() << "accepted " << ruim;
        } catch (const core::Exception &e) {
            // The name passed as second argument must appear in the message, so the user can tell
            // which option was wrong.
            EXPECT_TRUE(e.message().contains(QStringLiteral("--limite-pct"))) << e.message().toStdString();
        }
    }
}

TEST(PercentualDivergencia, OfTheBalanceInKgAndNoneForAZeroBalance)
{
    // The sign of the difference is kept: -20.02 / 200 * 100 = -10.01. A zero balance has no
    // percentage, so callers must handle the empty result.
    EXPECT_EQ(sumario::percentualDivergencia(200, -20.02), -10.01);
    EXPECT_EQ(sumario::percentualDivergencia(0, 5), std::nullopt);
}

// The PDF's bytes with the moment it was written blanked.
QByteArray semMomento(const QString &arquivo)
{
    // A file that cannot be opened gives empty bytes. Two such results would compare equal, which
    // is why the caller first asserts that the reference is not empty.
    QFile file(arquivo);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    static const QRegularExpression momento(QStringLiteral("/CreationDate \\(D:[0-9+\\-Z']*\\)"));
    // Latin-1 maps each byte to one character and back, so the binary parts of the PDF survive the
    // trip through QString. UTF-8 would alter them.
    QString latin = QString::fromLatin1(bytes);
    latin.replace(momento, QStringLiteral("/CreationDate (D:)"));
    return latin.toLatin1();
}

class OpcoesRelatorioTest : public SumarioSuite
{
protected:
    // Prints inventory 20 with the options (none: the form as created).
    QString imprime(const QString &nome, const std::optional<sumario::Opcoes> &opcoes, bool detalhes = false)
    {
        auto *form = ui::create<TF_RSumarioInventarioFisico>(nullptr);
        // Without options setOpcoes is not called at all, which is a different case from passing a
        // default Opcoes; the byte comparison needs both.
        if (opcoes)
            form->setOpcoes(*opcoes);
        const QString pdf = pasta.filePath(nome);
        printToPdf(form, QString::number(kInventarioCompleto), detalhes, pdf);
        form->free();
        uitest::processEvents();
        return pdf;
    }

    // Deletes its folder on destruction, so the paths returned by imprime are valid only during
    // the test.
    QTemporaryDir pasta;
};

TEST_F(OpcoesRelatorioTest, WithTheOptionsOffThePdfIsTheSameToTheByte)
{
    const QByteArray hoje = semMomento(imprime(QStringLiteral("hoje.pdf"), std::nullopt, true));
    ASSERT_FALSE(hoje.isEmpty());
    EXPECT_EQ(semMomento(imprime(QStringLiteral("desligadas.pdf"), sumario::Opcoes {}, true)), hoje);
    // Options set and printed with, then set off again on the same screen.
    auto *form = ui::create<TF_RSumarioInventarioFisico>(nullptr);
    sumario::Opcoes todas;
    todas.limiteKg = 1;
    todas.limitePct = 1;
    todas.duplicadas = true;
    todas.soDiferencas = true;
    // The first print with options on gives the screen something to carry over; the second must
    // still match the reference, so setOpcoes has to replace the earlier options entirely.
    form->setOpcoes(todas);
    printToPdf(form, QString::number(kInventarioCompleto), true, pasta.filePath(QStringLiteral("todas.pdf")));
    form->setOpcoes(sumario::Opcoes {});
    const QString pdf = pasta.filePath(QStringLiteral("religadas.pdf"));
    printToPdf(form, QString::number(kInventarioCompleto), true, pdf);
    form->free();
    uitest::processEvents();
    EXPECT_EQ(semMomento(pdf), hoje);
}

// The product lines of a page: the figures after the description, and the
// mark when there is one.
struct LinhaImpressa
{
    QStringList figuras;
    bool marcada = false;
};

double numeroImpresso(QString texto)
{
    // The order matters: "1.234,56" loses its thousands point first and then becomes "1234.56".
    // Swapped, the decimal point would be removed as well.
    texto.remove(u'.').replace(u',', u'.');
    return texto.toDouble();
}

TEST_F(OpcoesRelatorioTest, ThresholdMarksExactlyTheLinesBeyondItAndOnlyDifferencesDropsTheRest)
{
    sumario::Opcoes opcoes;
    opcoes.limiteKg = 21.75; // ACEM BOVINO differs by exactly that
    const QStringList paginas = pdfPages(imprime(QStringLiteral("limite.pdf"), opcoes));
    ASSERT_FALSE(paginas.isEmpty());
    const QString texto = paginas.join(u'\n');
    const struct
    {
        const char *descricao;
        bool marcada;
    } casos[] = {{"ACEM BOVINO", false}, {"BACON SUINO", false}, {"CONTRAFILE BOVINO", true}, {"COXAO DURO BOVINO", false}, {"COXAO MOLE BOVINO", true}, {"FRALDINHA BOVINA", false}, {"PICANHA BOVINA", true}, {"TOUCINHO SUINO", false}, {"XARQUE 21", false}, {"XARQUE 22", true}};
    for (const auto &caso : casos) {
        const QStringList palavras = wordsAfter(texto, QString::fromLatin1(caso.descricao));
        ASSERT_GE(palavras.size(), 6) << caso.descricao;
        // A line has six figures, and a marked one has the mark as a seventh word.
        EXPECT_EQ(palavras.size() == 7 && palavras.last() == sumario::marcaLimite(), caso.marcada) << caso.descricao;
        // Index 5 is the difference in kg. Checking it against the limit ties the expected marks
        // to the printed numbers. 21.75 is exact in binary, so the line that differs by just that
        // compares as equal and not as greater.
        EXPECT_EQ(std::fabs(numeroImpresso(palavras.at(5))) > 21.75, caso.marcada) << caso.descricao;
    }
    EXPECT_TRUE(texto.contains(QStringLiteral("* Diferença acima do limite (mais de 21,75 kg)")));

    // Only the lines with a difference: the two without one are gone.
    opcoes.soDiferencas = true;
    const QString so = pdfPages(imprime(QStringLiteral("diferencas.pdf"), opcoes)).join(u'\n');
    // ACEM BOVINO is unmarked but stays, because this option drops lines without a difference and
    // not lines within the limit.
    EXPECT_TRUE(so.contains(QStringLiteral("ACEM BOVINO")));
    EXPECT_FALSE(so.contains(QStringLiteral("COXAO DURO BOVINO")));
    EXPECT_FALSE(so.contains(QStringLiteral("TOUCINHO SUINO")));
}

} // namespace
