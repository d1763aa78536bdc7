#pragma once
// The catalogue of sysInfo.ini as far as Fenwright owns it: every section and
// key, the form of its value, and the dialog control (caption and frame) that
// edits it. The settings editor builds its pages from it; tests check the
// shipped file against it.
#include <QList>
#include <QString>

namespace fenwright {

// What the writers store: a check box as "0"/"1" (VB's greyed state as "2"),
// an option button as "True"/"False", a text as typed.
enum class ValueForm { CheckBox, OptionButton, Text };

struct SettingKey {
    QString section;
    QString key;
    ValueForm form;
    QString caption;   // caption of the control that stands for the key
    QString frame;     // caption of the frame that holds it (may be empty)
    QString page;      // settings editor page, or the form that remembers the key
};

// Every key, section by section, in the order the settings tables list them.
const QList<SettingKey> &settingsCatalogue();
// The keys of one section (case-insensitive), in catalogue order.
QList<SettingKey> sectionKeys(const QString &section);
// One key, or nullptr.
const SettingKey *findSetting(const QString &section, const QString &key);

// "sysInfo.ini" of an install folder.
QString settingsPath(const QString &installFolder);

// The sections the settings editor edits, and its page captions in tab order.
QStringList editorSections();
QStringList editorPages();

} // namespace fenwright
