// The module's own connection when a connect-time step fails: the
// connection is closed again, so that no screen ever opens on a session
// without its role, language settings and company.
#include "HostDatabase.h"
#include "LoadedModule.h"
#include "failuremessage.h"

#include "core/errors.h"
#include "db/database.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using testenv::messageOf;

TEST(ModuleConnectTest, AFailedSetRoleClosesTheConnectionAndEveryCallTriesAgain)
{
    HostDatabase host;
    // Letters and digits, as the settings require, but not the role's.
    host.writeModuleSettings(QStringLiteral("SENHAERRADA000000000000000000"));
    auto module = std::make_unique<LoadedModule>();
    auto watcher = std::make_unique<ModalWatcher>();

    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        const QString message = messageOf([&] { module->Ex_F_RSumarioInventarioFisico(false); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("ORA-01979"))) << message.toStdString();
        EXPECT_EQ(windows(QStringLiteral("F_RSumarioInventarioFisico")), 0);
        const db::TDatabase *database1 = db::TDatabase::find(QStringLiteral("Data_Base"));
        ASSERT_NE(database1, nullptr);
        EXPECT_FALSE(database1->connected());
    }
    // No step after the role ran on a connection without it.
    EXPECT_TRUE(host.calls().isEmpty()) << host.calls().join(u' ').toStdString();

    // With the right password the next call connects and opens the screen.
    watcher.reset();
    module.reset();
    host.writeModuleSettings();
    module = std::make_unique<LoadedModule>();
    watcher = std::make_unique<ModalWatcher>();
    EXPECT_EQ(messageOf([&] { module->Ex_F_RSumarioInventarioFisico(false); }), QString());
    EXPECT_EQ(visibleWindows(QStringLiteral("F_RSumarioInventarioFisico")), 1);
    EXPECT_EQ(host.calls(), (QStringList {QStringLiteral("NLS=0"), QStringLiteral("EMPRESA=1")}));
    watcher.reset();
    module.reset();
}

} // namespace
