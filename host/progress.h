#pragma once

#include <QElapsedTimer>
#include <QString>

namespace host {

// One line on standard error that keeps being rewritten ("\r") while long
// work runs, each text followed by the time elapsed since the line began.
// Silent when disabled (not a terminal, or --quiet). finish() ends the line.
class ProgressLine
{
public:
    explicit ProgressLine(bool enabled);
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    bool enabled() const { return m_enabled; }
    void show(const QString &text);
    // Shows the last text once more and moves to the next line.
    void finish();
    // "3,4 s"
    QString elapsed() const;

private:
    bool m_enabled = false;
    bool m_open = false;
    QString m_text;
    qsizetype m_width = 0;
    QElapsedTimer m_timer;
};

} // namespace host
