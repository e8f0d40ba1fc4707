// Shared fixture of the mask core's tests: the store's test fixture with a mask core on it, a
// scripted message layer and the shipped field mappings.
#pragma once

#include <QDir>
#include <QFile>

#include "platform/dialogs/messages.h"
#include "quillanorentry/mask/mask.h"
#include "tests/quillanorentry/store/store_fixture.h"

namespace masktest {

class MaskTest : public storetest::StoreTest {
protected:
    dialogs::ScriptedMessages dialogsShown;
    TMask tmask{store, dialogsShown};

    void SetUp() override {
        StoreTest::SetUp();
        loadShippedMappings();
    }

    // Writes a small file with the given content.
    static void touch(const QString& file, const QByteArray& content = "img") {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    static QByteArray contentOf(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace masktest
