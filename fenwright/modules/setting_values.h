#pragma once
// How Fenwright takes a value of sysInfo.ini: as a truth value, as the state
// of a check box, or as text. A missing key reads as "", which the truth and
// box-state readings refuse with a type-mismatch error: every key is expected
// in the file.
#include <QString>

class QCheckBox;
class QRadioButton;

namespace fenwright {

// "True"/"False" in any letter case, or a number (0 false). Anything else: VbError 13.
bool truthValue(const QString &text);
// A whole number that is a state of a check box: 0 clear, 1 ticked, 2 greyed.
// Not a number: VbError 13; another number: VbError 380.
int boxState(const QString &text);

// Reads one key of installFolder's sysInfo.ini.
QString readSetting(const QString &installFolder, const QString &section, const QString &key);
// Reads a folder key: a relative value names a folder of the install folder
// (fx::settingFolder), an absolute one is taken as it stands.
QString readFolderSetting(const QString &installFolder, const QString &section, const QString &key);
// Typed reads of a setting: a value that does not convert raises the
// conversion's error (13, 6, 380 ...) with a text naming the file, the
// section, the key and the value.
bool readTruthSetting(const QString &installFolder, const QString &section, const QString &key);
int readBoxSetting(const QString &installFolder, const QString &section, const QString &key);
double readNumberSetting(const QString &installFolder, const QString &section, const QString &key);
// Writes one key; a refused write is not reported (the key keeps its old value).
void writeSetting(const QString &installFolder, const QString &section, const QString &key, const QString &value);

// Check boxes keep VB's third state: value 2 is the greyed (partially checked) box.
void setBoxState(QCheckBox *box, int state);
int boxValue(const QCheckBox *box);
// An option button may be cleared even when it is the checked one of its group.
void setOptionState(QRadioButton *button, bool on);
QString optionText(const QRadioButton *button);

} // namespace fenwright
