#pragma once
// Fixture of Cutledger's tests: an install folder holding a copy of the
// shipped sysInfo.ini, the scripted UI, a workbook application, and a
// dataClass created by its ProgID.
#include "platform/excel/excel.h"
#include "platform/ui/scripted_ui.h"

#include <QSharedPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace cltest {

class CutledgerTest : public ::testing::Test {
protected:
    void SetUp() override;

    QVariant appArg() { return QVariant::fromValue<QObject *>(&excel); }
    // Calls a method of a new "Cutledger.dataClass" by name.
    void call(const QString &method, const QVariantList &args);
    QString ini() const;
    const QStringList &transcript() const { return s.ui.transcript(); }
    // A new workbook whose first sheet holds pages at the given top rows.
    fx::excel::Worksheet *sheetWithPages(fx::excel::Workbook *book, int sheetIndex, const QList<int> &tops);

    fx::ScopedScriptedUi s;
    fx::excel::Application excel;
    std::unique_ptr<QTemporaryDir> tmp;
    QString pt;
};

} // namespace cltest
