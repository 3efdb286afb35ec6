/*
 * Opens a trial connection to the Wayland or X11 server that the environment names and, when
 * neither answers, builds a Portuguese sentence saying why no window can open. unreachableDisplay
 * chooses whom to ask; the two probes find their connect functions by name in libraries opened at
 * run time, so the program does not link to them. A probe that lacks its library or a function
 * counts as an answer, which leaves the verdict to Qt.
 */
#include "displayprobe.h"

#include <QStringList>

#include <dlfcn.h>

namespace host {

namespace {

// A client library of a display server, loaded only to ask it; when it is
// missing Qt's plugin cannot load either, and Qt's own message says so.
class ClientLibrary
{
public:
    explicit ClientLibrary(const char *name)
        : m_handle(::dlopen(name, RTLD_NOW | RTLD_LOCAL))
    {
    }
    ~ClientLibrary()
    {
        if (m_handle)
            ::dlclose(m_handle);
    }
    // A copy would close the same handle a second time.
    ClientLibrary(const ClientLibrary &) = delete;
    ClientLibrary &operator=(const ClientLibrary &) = delete;

    // Function must be the symbol's exact C pointer type, since the cast checks nothing. Null when
    // the library or the symbol is missing.
    template<typename Function>
    Function symbol(const char *name) const
    {
        return m_handle ? reinterpret_cast<Function>(::dlsym(m_handle, name)) : nullptr;
    }

private:
    void *m_handle;
};

bool x11Answers(const QByteArray &display)
{
    const ClientLibrary xcb("libxcb.so.1");
    const auto connect = xcb.symbol<void *(*)(const char *, int *)>("xcb_connect");
    const auto hasError = xcb.symbol<int (*)(void *)>("xcb_connection_has_error");
    const auto disconnect = xcb.symbol<void (*)(void *)>("xcb_disconnect");
    if (!connect || !hasError || !disconnect)
        return true;
    // xcb_connect reports failure through the connection's error state, not through a null
    // pointer, hence the hasError call below. The null argument declines the screen number.
    void *connection = connect(display.constData(), nullptr);
    const bool answered = connection && hasError(connection) == 0;
    if (connection)
        disconnect(connection); // an errored connection is freed the same way
    return answered;
}

bool waylandAnswers(const QByteArray &display)
{
    const ClientLibrary wayland("libwayland-client.so.0");
    const auto connect = wayland.symbol<void *(*)(const char *)>("wl_display_connect");
    const auto disconnect = wayland.symbol<void (*)(void *)>("wl_display_disconnect");
    if (!connect || !disconnect)
        return true;
    void *connection = connect(display.constData());
    if (!connection)
        return false;
    disconnect(connection);
    return true;
}

} // namespace

QString unreachableDisplay()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return QString();
    const QByteArray x11 = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const QString advice = QStringLiteral("Rode numa sessão gráfica, ou use \"kevra-host print\", que imprime sem tela.");
    if (x11.isEmpty() && wayland.isEmpty())
        return QStringLiteral("Não há tela para abrir a janela (DISPLAY e WAYLAND_DISPLAY vazias). ") + advice;
    // One answer is enough: when Wayland answers, X11 is not contacted. An empty variable is
    // skipped, not probed.
    if ((!wayland.isEmpty() && waylandAnswers(wayland)) || (!x11.isEmpty() && x11Answers(x11)))
        return QString();
    QStringList named;
    if (!x11.isEmpty())
        named << QStringLiteral("DISPLAY=%1").arg(QString::fromLocal8Bit(x11));
    if (!wayland.isEmpty())
        named << QStringLiteral("WAYLAND_DISPLAY=%1").arg(QString::fromLocal8Bit(wayland));
    return QStringLiteral("Não foi possível abrir a tela (%1): o servidor gráfico não respondeu. ").arg(named.join(QStringLiteral(", "))) + advice;
}

} // namespace host
