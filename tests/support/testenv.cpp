/*
 * Settles the environment of a test process before main() and gives tests their folders and a few
 * helpers for variables, files and FIFOs. The constructor function fills in the folder variables
 * that sourceDir() and binaryDir() read later, so a value given from outside wins over the
 * compiled-in path. ScopedEnvironment saves each old value before changing it, and its destructor
 * puts them back.
 */
#include "testenv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#ifndef KEVRA_TEST_SOURCE_DIR
#error "KEVRA_TEST_SOURCE_DIR must name the source folder"
#endif
#ifndef KEVRA_TEST_BINARY_DIR
#error "KEVRA_TEST_BINARY_DIR must name the build folder"
#endif

namespace {

bool isUnset(const char *name)
{
    // An empty value counts as unset, so the defaults replace it as well.
    const char *value = std::getenv(name);
    return !value || !*value;
}

void setDefault(const char *name, const char *value)
{
    if (isUnset(name))
        ::setenv(name, value, 1);
}

// Before main() and before the constructors of ordinary static objects.
__attribute__((constructor(101))) void prepareTestEnvironment()
{
    setDefault("QT_QPA_PLATFORM", "offscreen");
    // The locale is forced, not defaulted: LC_ALL and LANG of the calling shell are overwritten,
    // and only KEVRA_TEST_LOCALE chooses another.
    const char *locale = isUnset("KEVRA_TEST_LOCALE") ? "pt_BR.UTF-8" : std::getenv("KEVRA_TEST_LOCALE");
    ::setenv("LC_ALL", locale, 1);
    ::setenv("LANG", locale, 1);
    setDefault("KEVRA_SOURCE_DIR", KEVRA_TEST_SOURCE_DIR);
    setDefault("KEVRA_BINARY_DIR", KEVRA_TEST_BINARY_DIR);
    // Settings the programs under test find or write on their own (the demo
    // settings of init-db --demo) stay in the build folder, never in the
    // user's home.
    ::setenv("XDG_CONFIG_HOME", KEVRA_TEST_BINARY_DIR "/test-home/config", 1);
}

} // namespace

namespace testenv {

QString sourceDir()
{
    return qEnvironmentVariable("KEVRA_SOURCE_DIR", QStringLiteral(KEVRA_TEST_SOURCE_DIR));
}

QString binaryDir()
{
    return qEnvironmentVariable("KEVRA_BINARY_DIR", QStringLiteral(KEVRA_TEST_BINARY_DIR));
}

QString screenshotDir()
{
    QString folder = qEnvironmentVariable("KEVRA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = binaryDir() + QStringLiteral("/screens");
    QDir().mkpath(folder);
    return folder;
}

ScopedEnvironment::~ScopedEnvironment()
{
    // Newest first, since a variable changed twice has two entries: going from 1 to 2 to 3 saves 1
    // and 2, and only undoing 2 before 1 ends at 1.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->second)
            qputenv(it->first.constData(), *it->second);
        else
            qunsetenv(it->first.constData());
    }
}

void ScopedEnvironment::save(const char *name)
{
    const QByteArray value = qgetenv(name);
    // qgetenv gives an empty array for both an unset and an empty variable; nullopt keeps them
    // apart, so the destructor knows when to unset.
    m_saved.emplace_back(QByteArray(name), qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(value) : std::nullopt);
}

void ScopedEnvironment::set(const char *name, const QByteArray &value)
{
    save(name);
    qputenv(name, value);
}

void ScopedEnvironment::unset(const char *name)
{
    save(name);
    qunsetenv(name);
}

QString writeFileWithMode(const QString &path, const QByteArray &content, unsigned mode)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    return path;
}

void releaseFifoReader(const QString &path)
{
    // Opening the write end lets a reader blocked in open() go on, and closing it gives that
    // reader end of file. With no reader, O_NONBLOCK makes the open fail at once instead of
    // hanging.
    const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
}

} // namespace testenv
