// Showing the written export: the file manager is asked over D-Bus, on a
// session bus of the test's own with a fake file manager on it.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <mutex>

#include "OrvelUI/Shell/Views/QtFilePicking.h"
#include "Support/PrivateSessionBus.h"

namespace orvel::testing {
namespace {

// org.freedesktop.FileManager1 as far as ShowItems goes; keeps what it was asked.
class FakeFileManager final : public QDBusVirtualObject {
public:
    QStringList shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QStringLiteral("org.freedesktop.FileManager1") ||
            message.member() != QStringLiteral("ShowItems") || message.arguments().size() != 2)
            return false;
        {
            std::lock_guard lock(mutex_);
            shown_ += message.arguments().front().toStringList();
        }
        connection.send(message.createReply());
        return true;
    }

private:
    mutable std::mutex mutex_;
    QStringList shown_;
};

TEST(RevealTest, AsksTheFileManagerWithAFileURLAndSaysWhenNoneAnswers) {
    PrivateSessionBus bus(false);
    const auto address = QString::fromStdString(bus.address());
    auto caller = QDBusConnection::connectToBus(address, QStringLiteral("reveal-caller"));
    ASSERT_TRUE(caller.isConnected());

    // No file manager on the bus yet: the caller is told so.
    EXPECT_FALSE(views::QtFilePicking::askFileManager(caller, "/tmp/Orvel Vault.json"));

    // The fake lives on a thread of its own, so the blocking call can be answered.
    QThread thread;
    auto* manager = new FakeFileManager;
    manager->moveToThread(&thread);
    thread.start();
    auto service = QDBusConnection::connectToBus(address, QStringLiteral("fake-file-manager"));
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), manager));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    // A name that would mean something to a shell is only ever a URL here.
    const std::filesystem::path odd = "/tmp/out dir/Orvel Vault; rm -rf ~ $(x) 'q'.json";
    EXPECT_TRUE(views::QtFilePicking::askFileManager(caller, odd));
    ASSERT_EQ(manager->shown().size(), 1);
    const QUrl url(manager->shown().front());
    EXPECT_EQ(url.scheme(), QStringLiteral("file"));
    EXPECT_EQ(url.toLocalFile().toStdString(), odd.string());

    service.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
    QDBusConnection::disconnectFromBus(QStringLiteral("reveal-caller"));
    thread.quit();
    thread.wait();
    delete manager;
}

}  // namespace
}  // namespace orvel::testing
