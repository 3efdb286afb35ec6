#pragma once

// What `kevra-host print` adds to the paper report for a stock controller:
// thresholds, only differences and repeated reads handed to the module, and
// the summary lines written as a workbook (--xlsx) and as JSON (--json).

#include "command.h"

#include "U_RSumarioInventarioFisico_Opcoes.h"

#include "db/gateway.h"

#include <QString>

namespace printdata {

host::OptionList summaryOptions();

struct Request
{
    sumario::Opcoes opcoes; // as the command line gives them
    bool limiteKg = false, limitePct = false;
    QString xlsx; // absolute, or empty
    QString json;
};

// Throws host::UsageError for a threshold that is not a non-negative number
// and core::Exception for an output whose folder is missing.
Request readRequest(const host::Arguments &arguments);

// The module reads the options given here in place of its settings'.
void handOptionsToModule(const Request &request);

// The summary lines of the inventory as the report lists them.
struct Summary
{
    db::ResultSet lines;
    sumario::Opcoes opcoes;
};
Summary readSummary(db::Handle handle, const QString &inventario, const Request &request);

// Writes the workbook and the JSON file asked for, each complete or not at all.
void writeSummaryData(const Summary &summary, const Request &request);

} // namespace printdata
