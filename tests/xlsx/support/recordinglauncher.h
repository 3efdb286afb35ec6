#pragma once

#include "xlsx/launcher.h"

#include <QList>
#include <QSet>
#include <QStringList>

namespace testxlsx {

// Records the programs it is asked to start; "installed" programs are found
// under /usr/bin.
class RecordingLauncher : public xlsx::ProgramLauncher
{
public:
    QString findProgram(const QString &name) const override
    {
        return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    }
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        starts.append(QStringList {program} + arguments);
        return startSucceeds;
    }

    QSet<QString> installed;
    bool startSucceeds = true;
    QList<QStringList> starts;
};

} // namespace testxlsx
