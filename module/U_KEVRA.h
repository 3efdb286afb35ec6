#pragma once

#include "core/datetime.h"

#include <QString>
#include <QVariant>

// Small routines over the connection "Data_Base" that several forms share.
// Each runs on its own short-lived query and lets database failures through.

// The database server's date and time (the reference for "today").
core::DateTime DataServidor();

// Company code set in the database session (an int in the variant); 0 when
// the session has none.
QVariant EmpresaAtual();

// The company's name with a-z in capitals (other letters keep their case);
// "<Todas>" for a code of 0 or less, without touching the database.
QString NomeEmpresa(double codigo_empresa);

// Reads the host's session rows marked "*BDE*" (in n_value order) as
// name=value lines, with every marker removed from the name, deletes them and
// returns the text, each line ended by a line break.
QString LeParametrosSessao();

// Upper case for the ASCII letters only.
QString MaiusculasAscii(const QString &texto);
