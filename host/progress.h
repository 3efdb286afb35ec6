#pragma once

#include <QElapsedTimer>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace host {

// One line on standard error that keeps being rewritten ("\r") while long
// work runs, each text followed by the time elapsed since the line began.
// Silent when disabled (not a terminal, or --quiet). finish() ends the line.
// Any thread may show a text; while ticking, a thread of the line's own
// redraws it every quarter second, so the time moves also while the work
// holds the thread that started it (a long statement, a page being laid
// out).
class ProgressLine
{
public:
    explicit ProgressLine(bool enabled);
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    bool enabled() const { return m_enabled; }
    void show(const QString &text);
    // Redraws the last text every quarter second until finish().
    void startTicking();
    // Shows the last text once more and moves to the next line.
    void finish();
    // "3,4 s"
    QString elapsed() const;

private:
    void draw(); // m_mutex held
    void stopTicking();

    const bool m_enabled = false;
    std::mutex m_mutex;
    bool m_open = false;
    QString m_text;
    qsizetype m_width = 0;
    QElapsedTimer m_timer;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_ticker;
};

} // namespace host
