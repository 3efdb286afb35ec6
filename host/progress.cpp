/*
 * Keeps one status line on standard error current by returning to its start and overwriting it.
 * show() stores and draws a text, an optional thread redraws it so that the time moves, and
 * finish() joins that thread before it ends the line. One mutex guards the drawing state.
 */
#include "progress.h"

#include <chrono>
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
    std::lock_guard lock(m_mutex);
    m_text = text;
    if (m_enabled)
        draw();
}

void ProgressLine::draw()
{
    QString line = m_text + QStringLiteral(" — ") + elapsed();
    const qsizetype width = line.size();
    // Blanks cover what a longer line left behind: 15 characters after 20 get 5 blanks.
    if (width < m_width)
        line += QString(m_width - width, QLatin1Char(' '));
    m_width = width;
    std::fputs(("\r" + line).toUtf8().constData(), stderr);
    std::fflush(stderr);
    m_open = true;
}

void ProgressLine::startTicking()
{
    if (!m_enabled || m_ticker.joinable())
        return;
    m_stop = false;
    m_ticker = std::thread([this] {
        std::unique_lock lock(m_mutex);
        // The wait releases the mutex, so show() can draw between ticks.
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(250), [this] { return m_stop; }))
            draw();
    });
}

void ProgressLine::stopTicking()
{
    if (!m_ticker.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // Joined with the mutex free, because the thread needs it to wake and see m_stop.
    m_ticker.join();
}

void ProgressLine::finish()
{
    stopTicking();
    std::lock_guard lock(m_mutex);
    if (!m_open)
        return;
    draw();
    std::fputs("\n", stderr);
    std::fflush(stderr);
    m_open = false;
}

} // namespace host
