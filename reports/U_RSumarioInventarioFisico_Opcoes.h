#pragma once

// What a stock controller may ask of the summary beyond the paper report,
// all off unless set: difference thresholds (in kg and in percent of the
// previous balance) that mark the lines beyond them, a list of only the
// lines with a difference, and the marking of labels read more than once.
// Qt Core only: the host's data export applies the same rules.

#include <QString>
#include <QStringList>

#include <optional>

namespace sumario {

struct Opcoes
{
    std::optional<double> limiteKg;  // difference in kg, >= 0
    std::optional<double> limitePct; // difference in percent of the balance in kg, >= 0
    bool soDiferencas = false;       // only the lines with a difference
    bool duplicadas = false;         // mark labels read more than once

    bool temLimite() const { return limiteKg.has_value() || limitePct.has_value(); }
    bool algumaAtiva() const { return temLimite() || soDiferencas || duplicadas; }
};

// The difference in percent of the balance (both in kg), rounded to two
// decimals as printed; none when the balance is zero.
std::optional<double> percentualDivergencia(double saldoKg, double divergenciaKg);

// Whether a line's difference is beyond the thresholds: its size (the
// difference in kg as printed, two decimals, without sign) is greater than
// every threshold set; equal is within. Against a zero balance any
// difference is beyond a percent threshold and no difference is.
bool acimaDoLimite(const Opcoes &opcoes, double saldoKg, double divergenciaKg);

// The printed mark of a line beyond the thresholds and the sentence that
// explains it under the totals.
QString marcaLimite();
QString legendaLimite(const Opcoes &opcoes);

// "lida N vezes"
QString marcaLeituras(int leituras);
// The summary's footer line on labels read more than once.
QString rodapeLeituras(int etiquetas, int leiturasRepetidas);

// A threshold as a user writes it: a non-negative number with a decimal
// point or comma ("5", "2,5", "0.75"). Raises core::Exception naming
// `origem` when it is not one.
double leLimite(const QString &texto, const QString &origem);

// The summary statement; with only differences asked, the same statement
// keeping the lines whose difference in kg (two decimals) or in units is
// not zero.
QStringList sqlRelatorio(const Opcoes &opcoes);

// Labels read more than once in an inventory (:ID_INVENTARIO), by the
// reading rule of the box list: NUMERO_CAIXA, LEITURAS.
QStringList sqlLeiturasRepetidas();

} // namespace sumario
