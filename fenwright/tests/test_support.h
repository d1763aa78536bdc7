#pragma once
// Fixture of Fenwright's tests: an install folder with a fresh sysInfo.ini,
// the scripted UI, a stand-in workbook application, and the shared state
// reset between tests.
#include "platform/excel/excel.h"
#include "platform/ui/scripted_ui.h"

#include <QObject>
#include <QSharedPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace fwtest {

void ensureApp();

// The install folder's shipped sysInfo.ini.
QString shippedSettings();
// A copy of the shipped sysInfo.ini in folder, its output folder folder/工作.
void writeFreshSettings(const QString &folder);

class FenwrightTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QVariant appArg() { return QVariant::fromValue<QObject *>(&excel); }
    QSharedPointer<QObject> newMainSub();
    QString ini() const;
    QString setting(const QString &section, const QString &key) const;
    void setSetting(const QString &section, const QString &key, const QString &value);
    // Removes one key line from sysInfo.ini.
    void removeSetting(const QString &section, const QString &key);
    const QStringList &transcript() const { return s.ui.transcript(); }
    // Transcript lines that start with prefix.
    QStringList linesStarting(const QString &prefix) const;

    fx::ScopedScriptedUi s;
    fx::excel::Application excel;
    std::unique_ptr<QTemporaryDir> tmp;
    QString pt;
};

QString readFileGbk(const QString &path);
void writeFileGbk(const QString &path, const QString &text);

} // namespace fwtest
