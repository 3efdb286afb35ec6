/*
 * Turns the chosen options into decisions, texts and SQL for the summary, without touching the
 * report or the database. Differences are rounded to two decimals before they are compared with a
 * threshold, so a mark agrees with the figure on paper. The two statements are built by editing
 * the lines of the base ones, which ties them to the layout of those lines.
 */
#include "U_RSumarioInventarioFisico_Opcoes.h"

#include "U_RSumarioInventarioFisico_Sql.h"

#include "core/convert.h"
#include "core/errors.h"

#include <QRegularExpression>

#include <cmath>

namespace sumario {

namespace {

double duasCasas(double valor)
{
    // Halves go away from zero, the same for both signs: 0.125 gives 0.13 and -0.125 gives -0.13.
    return std::round(valor * 100.0) / 100.0;
}

QString numero(double valor)
{
    return core::formatFloat(QStringLiteral("#,0.00"), valor);
}

} // namespace

std::optional<double> percentualDivergencia(double saldoKg, double divergenciaKg)
{
    if (saldoKg == 0)
        return std::nullopt;
    // Dividing by the size of the balance keeps the sign of the difference: 10 kg against -200 kg
    // is 5, not -5.
    return duasCasas(divergenciaKg / std::fabs(saldoKg) * 100.0);
}

bool acimaDoLimite(const Opcoes &opcoes, double saldoKg, double divergenciaKg)
{
    if (!opcoes.temLimite())
        return false;
    const double tamanho = std::fabs(duasCasas(divergenciaKg));
    // With a limit of 5, a difference of -5.004 rounds to 5.00 and stays within, while -5.006
    // becomes 5.01 and goes on to the percent test.
    if (opcoes.limiteKg && !(tamanho > *opcoes.limiteKg))
        return false;
    if (opcoes.limitePct) {
        const std::optional<double> pct = percentualDivergencia(saldoKg, divergenciaKg);
        const bool alem = pct ? std::fabs(*pct) > *opcoes.limitePct : tamanho > 0;
        if (!alem)
            return false;
    }
    return true;
}

QString marcaLimite()
{
    return QStringLiteral("*");
}

QString legendaLimite(const Opcoes &opcoes)
{
    QStringList partes;
    if (opcoes.limiteKg)
        partes << QStringLiteral("mais de %1 kg").arg(numero(*opcoes.limiteKg));
    if (opcoes.limitePct)
        partes << QStringLiteral("mais de %1% do saldo anterior").arg(numero(*opcoes.limitePct));
    return QStringLiteral("%1 Diferença acima do limite (%2)").arg(marcaLimite(), partes.join(QStringLiteral(" e ")));
}

QString marcaLeituras(int leituras)
{
    return QStringLiteral("lida %1 vezes").arg(leituras);
}

QString rodapeLeituras(int etiquetas, int leiturasRepetidas)
{
    if (etiquetas == 0)
        return QStringLiteral("Nenhuma etiqueta lida mais de uma vez");
    return QStringLiteral("Etiquetas lidas mais de uma vez: %1 (%2 %3 a mais nos totais)")
        .arg(etiquetas)
        .arg(leiturasRepetidas)
        .arg(leiturasRepetidas == 1 ? QStringLiteral("leitura") : QStringLiteral("leituras"));
}

double leLimite(const QString &texto, const QString &origem)
{
    // Thousands separators, signs and exponents are refused: "1.234,5" fails, while "1.234" is
    // read as a little over one. The digit limits keep the value finite.
    static const QRegularExpression forma(QStringLiteral("^\\d{1,12}([.,]\\d{1,6})?$"));
    const QString limpo = texto.trimmed();
    if (!forma.match(limpo).hasMatch())
        throw core::Exception(QStringLiteral("%1: \"%2\" não é um limite válido; informe um número não negativo, "
                                             "como 5 ou 2,5.")
                                  .arg(origem, texto));
    QString ponto = limpo;
    ponto.replace(QLatin1Char(','), QLatin1Char('.'));
    return ponto.toDouble();
}

QStringList sqlRelatorio(const Opcoes &opcoes)
{
    QStringList linhas = sumario::sqlRelatorio();
    if (!opcoes.soDiferencas)
        return linhas;
    // The condition goes after the grouping, before the ordering.
    const qsizetype ordem = linhas.indexOf(QStringLiteral(" ORDER BY Z.DESCRICAO"));
    const QString having = QStringLiteral(
        "HAVING ROUND(SUM(Z.QUANTIDADE_CONTAGEM) - SUM(Z.QUANTIDADE_ANTERIOR), 2) <> 0"
        " OR SUM(Z.QUANTIDADE2_CONTAGEM) - SUM(Z.QUANTIDADE2_ANTERIOR) <> 0");
    // Without the expected ordering line the condition goes at the end of the statement.
    linhas.insert(ordem < 0 ? linhas.size() : ordem, QStringLiteral(" ") + having);
    return linhas;
}

QStringList sqlLeiturasRepetidas()
{
    // The boxes read of the whole inventory, by the same reading rule as
    // Q_Caixas, counted per label.
    QStringList linhas = sqlCaixas();
    // Relies on the line order of sqlCaixas: the second line is replaced by the count, and the
    // last one, its filter, by the whole inventory.
    linhas[1] = QStringLiteral("       COUNT(*) LEITURAS");
    linhas.last() = QStringLiteral("   AND IP.ID_INVENTARIO = :ID_INVENTARIO");
    linhas << QStringLiteral(" GROUP BY L.ID_LOTE_ENTRADA, L.NUMERO_CAIXA") << QStringLiteral("HAVING COUNT(*) > 1");
    return linhas;
}

} // namespace sumario
