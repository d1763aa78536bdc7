/*
 * Turns sysInfo.ini text into truth values, check-box states and numbers through the VB conversion
 * helpers, and puts those values onto Qt check boxes and option buttons. Typed reads share
 * convertSetting, so a bad value's error carries which setting it came from; writes go straight to
 * WriteIni.
 */
#include "setting_values.h"

#include "common/ini.h"
#include "common/paths.h"
#include "common/vb.h"
#include "settings_catalog.h"

#include <QCheckBox>
#include <QRadioButton>

namespace fenwright {

bool truthValue(const QString &text) { return fx::vb::CBool(QVariant(text)); }

int boxState(const QString &text)
{
    // CInt raises its own error for text that is not a number before the range is checked; "2"
    // passes, while "3" or "-1" gets 380.
    const int v = fx::vb::CInt(QVariant(text));
    if (v < 0 || v > 2)
        throw fx::VbError(380, QStringLiteral("无效的属性值"));
    return v;
}

QString readSetting(const QString &installFolder, const QString &section, const QString &key)
{
    return fx::ReadIni(settingsPath(installFolder), section, key);
}

QString readFolderSetting(const QString &installFolder, const QString &section, const QString &key)
{
    return fx::settingFolder(installFolder, readSetting(installFolder, section, key));
}

// The error of a value that does not convert keeps its number; its text
// says which setting is bad.
template <typename Convert>
auto convertSetting(const QString &installFolder, const QString &section, const QString &key, Convert convert)
{
    // All three typed reads pass their converter through here, so they report a bad value the same
    // way.
    return fx::ReadIniAs(settingsPath(installFolder), section, key, convert);
}

bool readTruthSetting(const QString &installFolder, const QString &section, const QString &key)
{
    return convertSetting(installFolder, section, key, truthValue);
}

int readBoxSetting(const QString &installFolder, const QString &section, const QString &key)
{
    return convertSetting(installFolder, section, key, boxState);
}

double readNumberSetting(const QString &installFolder, const QString &section, const QString &key)
{
    return convertSetting(installFolder, section, key, [](const QString &t) { return fx::vb::CDbl(QVariant(t)); });
}

void writeSetting(const QString &installFolder, const QString &section, const QString &key, const QString &value)
{
    fx::WriteIni(settingsPath(installFolder), section, key, value);
}

void setBoxState(QCheckBox *box, int state)
{
    if (state == 2) {
        box->setTristate(true);
        // The greyed state is set by the program only: a click leaves it for
        // ticked or clear and the box goes back to two states.
        if (!box->property("fxGreyHook").toBool()) {
            // The property marks a box that already has the handler, so repeated calls with state
            // 2 connect it only once.
            box->setProperty("fxGreyHook", true);
            QObject::connect(box, &QCheckBox::clicked, box, [box] {
                // The handler stays connected after the box goes back to two states; there a click
                // never leaves it partial, so the call only turns three states off again.
                if (box->checkState() != Qt::PartiallyChecked)
                    box->setTristate(false);
            });
        }
    }
    // Any nonzero state other than 2 shows as ticked.
    box->setCheckState(state == 2 ? Qt::PartiallyChecked : (state ? Qt::Checked : Qt::Unchecked));
}

int boxValue(const QCheckBox *box)
{
    switch (box->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

void setOptionState(QRadioButton *button, bool on)
{
    // Qt will not uncheck the checked button of an auto-exclusive group through setChecked(false);
    // turning exclusivity off for that one call clears it and leaves no button of the group
    // checked.
    if (!on && button->isChecked() && button->autoExclusive()) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
        return;
    }
    button->setChecked(on);
}

QString optionText(const QRadioButton *button)
{
    // Writes the "True"/"False" spelling that truthValue reads back.
    return button->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace fenwright
