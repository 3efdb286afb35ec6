#pragma once

#include "U_RSumarioInventarioFisico_Opcoes.h"

#include <QString>
#include <QStringList>

// Settings of the module: the connection parameters used when the connection
// opens by itself (before any host handle was adopted) and the password of the
// database role KEVRA_USER.
//
// The file is found through KEVRA_MODULE_SETTINGS, else
// $XDG_CONFIG_HOME/kevra/sumario_inventario.ini (XDG_CONFIG_HOME defaults to
// ~/.config). An INI file as core::IniFile reads them. It holds secrets, so it
// must be a regular file of the user, closed to group and others (chmod 600);
// any other file is refused.
//
//   [Conexao]
//   SERVER NAME=/srv/kevra/host.db
//   USER NAME=operador
//   PASSWORD=...
//   [Papel]
//   KEVRA_USER=<29 upper-case letters and digits>
//   [Relatorio]
//   FABRICANTE=<text at the left of the report's page footer>
//   LIMITE_KG=<difference in kg beyond which a line is marked>
//   LIMITE_PCT=<difference in percent of the balance beyond which ...>
//   SO_DIFERENCAS=<SIM: only the lines with a difference>
//   DUPLICADAS=<SIM: mark the labels read more than once>
//
// The four report options may also come from the environment, which wins
// over the file: KEVRA_LIMITE_KG, KEVRA_LIMITE_PCT, KEVRA_SO_DIFERENCAS,
// KEVRA_DUPLICADAS (how `kevra-host print` hands its options over). All are
// off unless set.
//
// Reading never throws: a refused or malformed file is remembered and raised
// when something needs a value from it. The role password is never part of a
// message.
class ModuleSettings
{
public:
    // Reads the file of the environment (see above). A missing file at the
    // default place is no error: the built-in defaults apply.
    static ModuleSettings load();
    static ModuleSettings load(const QString &path, bool mustExist);
    static QString defaultPath();

    QString path() const { return m_path; }
    // Why the file was refused or could not be read; empty when usable.
    QString error() const { return m_error; }

    // The default connection parameters (name=value lines, in their fixed
    // order) with the file's [Conexao] values in place of them; keys only the
    // file has come last.
    QStringList connectionParams() const;

    // The role password, checked by core::isValidRolePassword. Raises
    // core::Exception when the file was refused, the password is missing or
    // its format is wrong; the message never contains it.
    QString rolePassword() const;

    // The maker's name printed in the report footer; empty when not set.
    QString nomeFabricante() const { return m_nomeFabricante; }

    // The report options. Raises core::Exception naming the setting when a
    // value is not a number (thresholds) or not SIM/NAO (switches).
    sumario::Opcoes opcoesRelatorio() const;

private:
    QString m_path;
    QString m_error;
    QStringList m_connection; // name=value lines from the file
    QString m_rolePassword;
    QString m_nomeFabricante;
    QString m_limiteKg, m_limitePct, m_soDiferencas, m_duplicadas;
    bool m_hasRolePassword = false;
};
