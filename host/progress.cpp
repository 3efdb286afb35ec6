#include "progress.h"

#include <cstdio>

namespace host {

ProgressLine::ProgressLine(bool enabled)
    : m_enabled(enabled)
{
    m_timer.start();
}

ProgressLine::~ProgressLine()
{
    finish();
}

QString ProgressLine::elapsed() const
{
    return QString::number(double(m_timer.elapsed()) / 1000.0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" s");
}

void ProgressLine::show(const QString &text)
{
    m_text = text;
    if (!m_enabled)
        return;
    QString line = text + QStringLiteral(" — ") + elapsed();
    const qsizetype width = line.size();
    if (width < m_width)
        line += QString(m_width - width, QLatin1Char(' '));
    m_width = width;
    std::fputs(("\r" + line).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    m_open = true;
}

void ProgressLine::finish()
{
    if (!m_open)
        return;
    show(m_text);
    std::fputs("\n", stderr);
    std::fflush(stderr);
    m_open = false;
}

} // namespace host
