#pragma once

// A folder that runs out of space after a few kilobytes, for the tests of
// writes to a full disk: a small tmpfs mounted over a temporary folder when
// the process may mount one (as root), else the process's file size limit
// (RLIMIT_FSIZE, with SIGXFSZ ignored so that writes fail with EFBIG) while
// a limit() guard lives.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

#include <sys/mount.h>
#include <sys/resource.h>

namespace testdisk {

class SmallDisk
{
public:
    static constexpr int Kilobytes = 16;

    SmallDisk()
    {
        if (!m_dir.isValid())
            return;
        const QByteArray options = "size=" + QByteArray::number(Kilobytes) + "k,mode=0755";
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // A real small file system (else only the file size limit stops writes).
    bool isMounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // While it lives, no write gets past the disk's size: nothing to do on
    // the tmpfs, a file size limit otherwise.
    class Limit
    {
    public:
        explicit Limit(bool needed)
            : m_active(needed)
        {
            if (!m_active)
                return;
            ::getrlimit(RLIMIT_FSIZE, &m_previous);
            m_previousSignal = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = m_previous;
            limit.rlim_cur = rlim_t(Kilobytes) * 1024;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ~Limit()
        {
            if (!m_active)
                return;
            ::setrlimit(RLIMIT_FSIZE, &m_previous);
            std::signal(SIGXFSZ, m_previousSignal);
        }
        Limit(const Limit &) = delete;
        Limit &operator=(const Limit &) = delete;

    private:
        bool m_active;
        rlimit m_previous {};
        void (*m_previousSignal)(int) = SIG_DFL;
    };

    std::unique_ptr<Limit> limit() const { return std::make_unique<Limit>(!m_mounted); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace testdisk
